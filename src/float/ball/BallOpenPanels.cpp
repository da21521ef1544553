/*
 * Decides when the open ball's control panel and avatar show, and carries it out. followPointer
 * samples the cursor and whatever else holds the panel open, then hands both to the view model's
 * followHover. The showing itself is done by showPanel and showAvatar, which both have the
 * window's input region set again, since it depends on what is visible.
 */
#include "float/ball/BallOpenPanels.h"

#include "float/ball/BallDesktopPresence.h"
#include "float/ball/BallHoverWatch.h"
#include "float/ball/BallPointer.h"
#include "float/ball/BallSpeakEffect.h"
#include "float/ball/BallSpeaking.h"
#include "float/ball/ExpandedControlPanelView.h"
#include "float/ball/PopupBallModel.h"
#include "float/ball/PopupBallViewModel.h"

#include <QCursor>
#include <QTextEdit>
#include <QWidget>

#include <cmath>
#include <utility>

namespace lumiaro {

BallOpenPanels::BallOpenPanels(Parts parts, Links links)
    : parts_(parts)
    , links_(std::move(links))
{
}

void BallOpenPanels::showPanel(bool visible)
{
    ExpandedControlPanelView& panel = parts_.panel;
    // Focus is cleared before the panel hides, because Qt would otherwise pass it on to the next
    // widget in the focus chain.
    if (!visible && panel.chatInput()->hasFocus())
        panel.chatInput()->clearFocus();
    panel.setVisible(visible && !parts_.viewModel.model()->minimized());
    links_.updateInputRegion();
    parts_.window.update();
}

void BallOpenPanels::showAvatar(bool visible)
{
    QWidget& avatar = parts_.avatar;
    avatar.setVisible(visible);
    if (visible) {
        avatar.raise();
        avatar.update();
        links_.avatarShown();
    }
    links_.updateInputRegion();
}

bool BallOpenPanels::pointerNear() const
{
    // The margin grows with the scale and is rounded to whole pixels: 25 at scale 1.5 is 37.5,
    // which gives 38.
    const int margin = int(std::lround(BallHoverWatch::kMargin * links_.scale()));
    const QPoint cursor = QCursor::pos();
    if (BallHoverWatch::near(cursor, links_.content(), parts_.panel, margin))
        return true;
    return links_.popupHovered(cursor, margin);
}

bool BallOpenPanels::held() const
{
    // Typing holds the panel only while the ball's window has the keyboard: once the user went
    // back to the game, the wish to type left behind no longer does.
    const bool typing = parts_.presence.focusWanted() && parts_.window.isActiveWindow();
    return parts_.pointer.held() || parts_.effect.textShown()
           || parts_.speaking.state() != SpeakingState::Idle || typing;
}

void BallOpenPanels::followPointer()
{
    // The model moves: what of it takes clicks follows its frames.
    if (links_.modelShown())
        links_.updateInputRegion();
    PopupBallViewModel& viewModel = parts_.viewModel;
    if (viewModel.model()->minimized()) {
        // Docked, neither the cursor nor the holders are looked at; the view model hears only of
        // the form.
        viewModel.followHover({.minimized = true});
        return;
    }
    const bool inside = pointerNear();
    viewModel.followHover({.inside = inside, .zooming = links_.zooming(), .held = held()});
}

}
