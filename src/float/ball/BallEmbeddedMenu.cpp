/*
 * Builds one menu bar inside the panel and relays its signals, together with the dialog mode of
 * the state it listens to. `take` is the full path: it switches the state, announces the mode, and
 * on the first call builds, shows and announces the size of the bar. Both the bar and the state
 * are held by guarded pointers that turn null when the object is deleted, so the other methods
 * test them before use.
 */
#include "float/ball/BallEmbeddedMenu.h"

#include "core/log/Log.h"
#include "float/ball/BallLayout.h"
#include "float/ball/ExpandedControlPanelView.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "float/menu/PopupMiniMenuBar.h"

#include <QRect>

namespace lumiaro {

namespace {

constexpr char kTag[] = "VyrPopupBall";

}

BallEmbeddedMenu::BallEmbeddedMenu(QObject* parent)
    : QObject(parent)
{
}

PopupMiniMenuBar* BallEmbeddedMenu::bar() const
{
    return bar_;
}

QWidget* BallEmbeddedMenu::barWidget() const
{
    return bar_;
}

void BallEmbeddedMenu::setState(FloatMiniMenuViewModel* state)
{
    // Dropping the old connection first keeps a replaced state from being heard, and a state
    // passed twice from being heard twice.
    if (state_)
        disconnect(state_, nullptr, this, nullptr);
    state_ = state;
    if (state)
        connect(state, &FloatMiniMenuViewModel::dialogModeChanged, this,
                &BallEmbeddedMenu::dialogModeChanged);
}

bool BallEmbeddedMenu::callMode() const
{
    return state_ && state_->dialogMode() == DialogMode::kVoiceCall;
}

PopupMiniMenuBar*
BallEmbeddedMenu::build(FloatMiniMenuViewModel* state, const buddy::BuddyPlayStatus& play,
                        game::GameListManager& games, CallModeVolumeService& callVolume,
                        ExpandedControlPanelView& panel, double scale, bool minimized)
{
    if (bar_)
        return nullptr;
    auto* bar = new PopupMiniMenuBar(state, play, games, callVolume, &panel);
    bar_ = bar;
    panel.setMenuWidget(bar);
    // A scale of zero or less falls back to 1 for the bar.
    bar->setFloatScale(scale > 0 ? scale : 1.0);
    const BallLayout layout(scale);
    bar->move(layout.scaled(BallLayout::kMenuLeft), layout.scaled(BallLayout::kMenuTop));
    // Scale and form are set before the relays are connected, so signals raised by this setup do
    // not reach the listeners.
    bar->setFloatMinimized(minimized);
    connect(bar, &PopupMiniMenuBar::toolCardExposed, this, &BallEmbeddedMenu::toolCardExposed);
    connect(bar, &PopupMiniMenuBar::combinedSizeChanged, this, &BallEmbeddedMenu::sizeChanged);
    connect(bar, &PopupMiniMenuBar::minimizeBtnClicked, this, &BallEmbeddedMenu::minimizeRequested);
    connect(bar, &PopupMiniMenuBar::hideFloatWindowBtnClicked, this,
            &BallEmbeddedMenu::hideFloatWindowRequested);
    connect(bar, &PopupMiniMenuBar::openMainWindowBtnClicked, this,
            &BallEmbeddedMenu::openMainWindowRequested);
    return bar;
}

bool BallEmbeddedMenu::take(FloatMiniMenuViewModel* state, const Deps& deps, double scale,
                            bool minimized)
{
    if (!state) {
        writeLog(LogWarning, kTag, "setFloatMiniMenuViewModel: skip view_model=%p embedded=%p",
                 static_cast<void*>(state), static_cast<void*>(barWidget()));
        return false;
    }
    // The state is stored before the signal, so a listener that asks `callMode` gets the answer of
    // the new state.
    setState(state);
    emit dialogModeChanged();
    // Later calls end here: the new state is listened to, but the bar is not built again.
    if (bar_)
        return false;
    PopupMiniMenuBar* bar =
        build(state, deps.play, deps.games, deps.callVolume, deps.panel, scale, minimized);
    const BallLayout layout(scale);
    writeLog(LogInfo, kTag,
             "setFloatMiniMenuViewModel: created embedded menu w=%d h=%d margin=%d top=%d "
             "cp_visible=%d",
             bar->width(), bar->height(), layout.scaled(BallLayout::kMenuLeft),
             layout.scaled(BallLayout::kMenuTop), int(deps.panel.isVisible()));
    bar->show();
    writeLog(LogInfo, kTag, "setFloatMiniMenuViewModel: connecting signal relays");
    writeLog(LogInfo, kTag,
             "setFloatMiniMenuViewModel: embedded menu shown geo=[%d,%d,%d,%d] visible=%d",
             bar->x(), bar->y(), bar->width(), bar->height(), int(bar->isVisible()));
    if (scale > 0) {
        // Told after the bar is shown, so listeners measure a bar already in the panel.
        emit sizeChanged();
        writeLog(LogInfo, kTag,
                 "setFloatMiniMenuViewModel: after applyScale geo=[%d,%d,%d,%d] visible=%d",
                 bar->x(), bar->y(), bar->width(), bar->height(), int(bar->isVisible()));
    }
    return true;
}

void BallEmbeddedMenu::followMinimized(bool minimized)
{
    // The comparison leaves out a form the bar already has, such as one that came through its own
    // button.
    if (bar_ && bar_->floatMinimized() != minimized)
        bar_->setFloatMinimized(minimized);
}

bool BallEmbeddedMenu::popupHovered(QPoint cursor, int margin) const
{
    if (!bar_)
        return false;
    for (const QRect& rect : bar_->visiblePopupRects()) {
        // With a margin of 8, a popup at x 100 and 200 wide counts from x 92 to 307, both
        // included.
        if (rect.adjusted(-margin, -margin, margin, margin).contains(cursor))
            return true;
    }
    return false;
}

void BallEmbeddedMenu::hidePopups()
{
    if (bar_)
        bar_->hidePopups();
}

}
