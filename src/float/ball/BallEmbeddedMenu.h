#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class FloatMiniMenuViewModel;
class PopupMiniMenuBar;
class QWidget;

namespace lumiaro {

class CallModeVolumeService;
class ExpandedControlPanelView;
namespace buddy {
class BuddyPlayStatus;
}
namespace game {
class GameListManager;
}

/// The mini menu bar inside the ball's panel: built once over the menu state the bars share, put
/// at the top of the panel and kept in step with the ball's form; its open popups count as part
/// of the ball under the pointer. The ball hears the bar's requests and the state's dialog mode
/// through this, and relays them. GUI thread.
class BallEmbeddedMenu : public QObject {
    Q_OBJECT

public:
    explicit BallEmbeddedMenu(QObject* parent = nullptr);

    /// Null before `build`.
    PopupMiniMenuBar* bar() const;
    QWidget* barWidget() const;

    /// The menu state whose dialog mode is told from now on; the one before is no longer heard.
    void setState(FloatMiniMenuViewModel* state);
    /// Whether the state's dialog mode is the voice call; false without a state.
    bool callMode() const;
    /// Builds the bar over `state` into `panel` at `scale` (1 without one), for the ball's form
    /// `minimized`; its play area shows its game out of `games` and its volume is the call's of
    /// `callVolume`, which outlive it, as `play` does. Null once built.
    /// The bar's requests are told from then on.
    PopupMiniMenuBar* build(FloatMiniMenuViewModel* state, const buddy::BuddyPlayStatus& play,
                            game::GameListManager& games, CallModeVolumeService& callVolume,
                            ExpandedControlPanelView& panel, double scale, bool minimized);
    /// What the bar is built with and into; all of it outlives the bar.
    struct Deps {
        const buddy::BuddyPlayStatus& play;
        game::GameListManager& games;
        CallModeVolumeService& callVolume;
        ExpandedControlPanelView& panel;
    };
    /// Takes the menu state the bars share, a null one refused with a warning, and tells its
    /// dialog mode; the first time, also builds the bar over it as `build` does, shows it and, at
    /// a positive `scale`, tells `sizeChanged`. True when the bar was built now.
    bool take(FloatMiniMenuViewModel* state, const Deps& deps, double scale, bool minimized);
    /// The bar follows a change of the ball's form that did not come through its own button.
    void followMinimized(bool minimized);
    /// Whether `cursor` lies within `margin` of one of the bar's open popups.
    bool popupHovered(QPoint cursor, int margin) const;
    /// The docked form's popups do not outlive it.
    void hidePopups();

signals:
    void dialogModeChanged();
    /// The bar's requests and its size.
    void toolCardExposed();
    void sizeChanged();
    void minimizeRequested();
    void hideFloatWindowRequested();
    void openMainWindowRequested();

private:
    QPointer<PopupMiniMenuBar> bar_;
    QPointer<FloatMiniMenuViewModel> state_;
};

}
