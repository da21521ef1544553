/*
 * Runs the steps of a new layout in the order they depend on each other: sizes first, then places,
 * then the picture, then the input region. The larger entry points, such as layOutAtScale,
 * setMinimized and zoomBy, are built from the small steps sizeAvatar, placeSide and showPicture.
 * These read the scale, form and zoom afresh instead of taking them from the caller, so such a
 * value must be changed before a step is called.
 */
#include "float/ball/BallRelayout.h"

#include "float/ball/AvatarPanelView.h"
#include "float/ball/AvatarZoom.h"
#include "float/ball/BallAgentLayout.h"
#include "float/ball/BallFormLayout.h"
#include "float/ball/BallFormPlace.h"
#include "float/ball/BallPetView.h"
#include "float/ball/BallShownPicture.h"
#include "float/ball/BallWindowPlace.h"
#include "float/ball/PopupBallModel.h"
#include "float/ball/PopupBallViewModel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QList>
#include <QScreen>
#include <QWidget>

#include <utility>

namespace lumiaro {

BallRelayout::BallRelayout(Parts parts, Links links)
    : parts_(parts)
    , links_(std::move(links))
{
}

bool BallRelayout::minimized() const
{
    return parts_.viewModel.model()->minimized();
}

void BallRelayout::layOutAtScale()
{
    // The heights of all screens are gathered, not just of the one the ball is on, so that the
    // room reserved for zooming fits whichever it moves to.
    QList<int> heights;
    for (const QScreen* screen : QGuiApplication::screens())
        heights.append(screen->geometry().height());
    parts_.form.size(links_.scale(), heights, links_.callMode());
    sizeAvatar();
    showPicture();
    placeSide(parts_.viewModel.panelSide());
    links_.rescaleSpeakers();
    if (minimized())
        parts_.formPlace.pinDocked();
    links_.placeSpeakEffect();
    links_.updateInputRegion();
    parts_.window.update();
}

void BallRelayout::sizeAvatar()
{
    const bool docked = minimized();
    // The comic style counts only for the open avatar; docked, the flag passed is false in either
    // style.
    parts_.form.sizeAvatar(links_.scale(), docked, BallPetView::comicStyle() && !docked);
    links_.syncModel();
}

void BallRelayout::fitModel()
{
    // Docked, the zoom is taken as 1.0 whatever the user chose; the chosen zoom stays stored for
    // the open form.
    parts_.pet.fit(links_.scale(), minimized() ? 1.0 : parts_.zoom.zoom());
}

void BallRelayout::placeSide(PanelSide side)
{
    parts_.form.place(links_.scale(), side);
    parts_.formPlace.showDocked();
    links_.updateInputRegion();
}

void BallRelayout::showPicture()
{
    parts_.picture.showOnAvatar(parts_.window.isVisible());
    parts_.formPlace.showDocked();
    links_.updateInputRegion();
}

void BallRelayout::setMinimized(bool minimized)
{
    QWidget& window = parts_.window;
    if (minimized) {
        // The open position must be noted before pinDocked moves the window, or the ball could not
        // return to it. The steps below read the form from the model and not from the parameter,
        // so the model has to be in the docked form already.
        parts_.place.rememberOpen();
        sizeAvatar();
        placeSide(parts_.viewModel.panelSide());
        parts_.viewModel.model()->setButtonPanelVisible(false);
        parts_.avatar.hide();
        parts_.formPlace.showDocked();
        links_.followSpeaker();
        links_.fitSpeakers();
        parts_.formPlace.pinDocked();
        links_.updateInputRegion();
        window.update();
        return;
    }
    // The docked form's popups and bubbles do not outlive it.
    links_.leaveDocked();
    parts_.avatar.show();
    sizeAvatar();
    placeSide(parts_.viewModel.panelSide());
    restyle();
    parts_.formPlace.showDocked();
    links_.followSpeaker();
    // The window moves only after the open form has its sizes, and the remembered place is
    // corrected to keep the ball visible. followScreen comes after the move, so that it sees the
    // new position.
    window.move(parts_.formPlace.keepingVisible(parts_.place.openPlace()));
    parts_.formPlace.followScreen();
    links_.present();
    window.update();
}

void BallRelayout::restyle()
{
    const bool still = parts_.pet.apply();
    if (!minimized()) {
        sizeAvatar();
        placeSide(parts_.viewModel.panelSide());
    }
    // While a character's layout waits for its content, the picture is left as it is.
    if (still && !parts_.agentLayout.pending())
        showPicture();
    // Asking also records the new mode, so each change is passed on once.
    if (parts_.pet.takeRenderModeChange())
        links_.renderingChanged();
    links_.updateInputRegion();
}

bool BallRelayout::zoomBy(int delta)
{
    // A turn that leaves the zoom as it was causes no layout work.
    if (!parts_.zoom.wheel(delta, BallPetView::comicStyle()))
        return false;
    sizeAvatar();
    placeSide(parts_.viewModel.panelSide());
    parts_.formPlace.followScreen();
    showPicture();
    parts_.window.update();
    return true;
}

void BallRelayout::resized()
{
    links_.syncModel();
    if (parts_.avatar.label()->isVisible())
        showPicture();
    links_.updateInputRegion();
}

}
