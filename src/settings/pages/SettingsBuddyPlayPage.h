#pragma once

#include <QWidget>

namespace lumiaro {

class SettingsButtonItem;
class SettingsLinkItem;
class SettingsToggleItem;
namespace settings {
class SettingsHost;
}

/// The second settings tab: the screen-sharing permission, automatic buddy play, the games'
/// open-mic keys, the usage guide and, while it is installed, the removal of the skills plug-in.
class SettingsBuddyPlayPage : public QWidget {
    Q_OBJECT
public:
    /// Parentless: the settings dialog takes it. `host` outlives the page.
    explicit SettingsBuddyPlayPage(settings::SettingsHost& host);

    SettingsToggleItem* screenRow() const { return m_screenRow; }
    SettingsToggleItem* autoModeRow() const { return m_autoModeRow; }
    SettingsLinkItem* micKeyEntryRow() const { return m_micKeyEntryRow; }
    SettingsLinkItem* guideRow() const { return m_guideRow; }
    SettingsButtonItem* pluginRow() const { return m_pluginRow; }

signals:
    void screenPermissionChanged(bool granted);
    void subPageRequested(QWidget* page, QString title);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onScreenPermissionToggled(bool on);
    void onAutoGameModeToggled(bool on);
    void onUninstallSkillPluginClicked();
    void refreshSkillPluginRow();
    void updateLayout();

    settings::SettingsHost& m_host;
    SettingsToggleItem* m_screenRow;
    SettingsToggleItem* m_autoModeRow;
    SettingsLinkItem* m_micKeyEntryRow;
    SettingsLinkItem* m_guideRow;
    SettingsButtonItem* m_pluginRow;
    bool m_updating = false;
    double m_scale = 1.0;
};

}
