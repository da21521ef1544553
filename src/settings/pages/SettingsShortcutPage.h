#pragma once

#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QWidget>

namespace lumiaro {

class SettingsShortcutItem;
namespace settings {
class SettingsHost;
}

/// The third settings tab: the keys of the desktop hotkeys. A new key is checked, registered
/// with the desktop, stored and uploaded; a refused one is put back and explained.
class SettingsShortcutPage : public QWidget {
    Q_OBJECT
public:
    /// Parentless: the settings dialog takes it. `host` outlives the page.
    explicit SettingsShortcutPage(settings::SettingsHost& host);

    /// The key in force for a `HotkeyId`; empty for an unbound id or one outside 1 to 4.
    virtual QKeySequence currentBinding(int id) const;
    /// A change made in row `id`; an empty sequence clears it.
    virtual void onShortcutChanged(int id, const QKeySequence sequence);
    void refreshConflictHints();

    SettingsShortcutItem* row(int id) const { return m_rows.value(id); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void revertRow(int id);
    void reportChange(int id, const QKeySequence& old, const QKeySequence& current);
    void refuse(int id, const QString& toast);

    settings::SettingsHost& m_host;
    QMap<int, SettingsShortcutItem*> m_rows;
    QList<SettingsShortcutItem*> m_rowList;
    double m_scale = 1.0;
};

}
