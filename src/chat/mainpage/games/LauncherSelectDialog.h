#pragma once

#include "game/detect/GameCardData.h"
#include "ui/dialogs/OverlayDialog.h"

#include <QList>
#include <QPixmap>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QHBoxLayout;

namespace lumiaro {

class GlassPanel;

/// Lets the user pick which of a game's installed launchers starts it: one large icon button
/// per launcher, the launcher's name where its icon cannot be loaded. An overlay over the page.
class LauncherSelectDialog : public OverlayDialog {
    Q_OBJECT

public:
    explicit LauncherSelectDialog(QWidget* parent);

    void setGameName(const QString& name);
    /// Selects `defaultLauncherId`, else the first launcher.
    void setCandidates(const QList<game::GameLauncherEntry>& launchers,
                       const QString& defaultLauncherId);
    void setLaunchers(const QList<game::GameLauncherEntry>& launchers,
                      const QString& defaultLauncherId)
    {
        setCandidates(launchers, defaultLauncherId);
    }

    int selectedIndex() const { return m_selectedIndex; }
    QString titleText() const;
    /// The buttons of the launchers, in order.
    QList<QPushButton*> slotButtons() const;
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

    /// Set by the caller to the game that the dialog was opened for.
    QString gameId;

signals:
    void launcherConfirmed(const QString& launcherId);
    void cancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void onOutsideClick() override;

private:
    struct LauncherSlot {
        QPushButton* button = nullptr;
        game::GameLauncherEntry entry;
        QPixmap normalIcon;
        QPixmap selectedIcon;
        QPixmap hoverIcon;
        bool hovered = false;
        bool textMode = false;
    };
    enum class Target { Normal, Selected, Hover };

    void buildUi();
    void rebuildSlotButtons();
    void loadIcons(int index);
    void loadIconAsync(int index, const QString& url, Target target, bool textFallback);
    void onIconLoaded(int index, const QString& url, const QString& normalUrl, Target target,
                      bool textFallback, const QPixmap& pixmap);
    void updateSlotIcon(int index);
    void showTextFallback(int index);
    QPixmap placeholderIcon(const QPushButton* button) const;
    void setSelectedIndex(int index);
    void confirm();
    static QString urlOf(const LauncherSlot& slot, Target target);
    static QPixmap& pixmapOf(LauncherSlot& slot, Target target);

    GlassPanel* m_card = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_slotRow = nullptr;
    QHBoxLayout* m_slotLayout = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
    QList<LauncherSlot> m_slots;
    int m_selectedIndex = -1;
};

}
