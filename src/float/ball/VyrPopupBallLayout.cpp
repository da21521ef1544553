/*
 * Sizes and places the ball's window, avatar and control panel, both open and docked. Scale, zoom
 * and panel side are the shared inputs: the avatar is sized first, then placed beside the control
 * panel, then the window is moved so that the avatar stays visible. A change of agent brings its
 * own zoom and stored position, which may be held back in layout_deferral_ until the new picture
 * is ready. The desktop picture is put off in a similar way while the window is hidden, with
 * desktop_bg_stale_ marking the refresh still owed.
 */
#include "core/log/Log.h"
#include "float/ball/AgentLayoutDeferral.h"
#include "float/ball/AvatarPanelView.h"
#include "float/ball/BallDockedAvatar.h"
#include "float/ball/BallDockedSpeakers.h"
#include "float/ball/BallDockedSpeech.h"
#include "float/ball/BallEmbeddedMenu.h"
#include "float/ball/BallLayout.h"
#include "float/ball/BallPetShown.h"
#include "float/ball/BallPetView.h"
#include "float/ball/BallWindowGlide.h"
#include "float/ball/BallWindowPlace.h"
#include "float/ball/ExpandedControlPanelView.h"
#include "float/ball/FloatPageMaterials.h"
#include "float/ball/VyrPopupBall.h"
#include "pet/views/VyrLive2DPet.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWheelEvent>

#include <utility>

namespace {

constexpr char kTag[] = "VyrPopupBall";

bool comicStyle()
{
    return lumiaro::BallPetView::comicStyle();
}

QScreen* screenAt(QPoint point)
{
    return lumiaro::BallWindowPlace::screenAt(point);
}

}

using lumiaro::BallLayout;
using lumiaro::PanelSide;

void VyrPopupBall::loadDesktopBgForAgent(const QString& agent_id)
{
    desktop_bg_.choose(agent_id);
}

const QPixmap& VyrPopupBall::desktopPicture() const
{
    return desktop_bg_.picture();
}

bool VyrPopupBall::desktopPictureWanted() const
{
    // A picture that is no longer pending can be used at once. A pending one is only asked for
    // while the window is visible, which spares a hidden window the work.
    return !desktop_bg_.pending() || isVisible();
}

void VyrPopupBall::bringDesktopPictureIn()
{
    // Called for its effect alone, the result is dropped. The stale mark is then cleared before
    // the refresh, because the refresh may set it again.
    desktopPicture();
    if (std::exchange(desktop_bg_stale_, false))
        refreshLeftImageDisplay();
}

void VyrPopupBall::refreshLeftImageDisplay()
{
    if (desktopPictureWanted())
        avatar_panel_->setSource(desktopPicture());
    else
        desktop_bg_stale_ = true;
    updateMiniAvatar();
    updateInputRegion();
}

void VyrPopupBall::applyScaleToLayout()
{
    const BallLayout layout(scale_);
    const QWidget* menu = expanded_panel_->menuWidget();
    // The menu is part of the panel, so its height enters the panel size and through it the window
    // size.
    const QSize panel = layout.panel(menu ? menu->height() : 0);
    QList<int> heights;
    for (const QScreen* screen : QGuiApplication::screens())
        heights.append(screen->geometry().height());
    // This has to come before the window is sized, as the screen heights feed the zoom limits and
    // maxZoom() is read in the next step.
    zoom_.fitScreens(heights, scale_);
    // The window is sized for the largest zoom, not the current one. The wheel can then resize the
    // avatar inside it without touching the window.
    setFixedSize(layout.window(zoom_.maxZoom(), panel));
    expanded_panel_->resize(panel);
    expanded_panel_->setScale(scale_);
    layoutChatInput(panel.height());
    applyAvatarZoomLayout();
    refreshLeftImageDisplay();
    applyPanelSide(view_model_->panelSide());
    // The bubbles are built on demand, so a new scale matters only to those that exist; ones built
    // later get the scale from ensureMiniBot.
    if (docked_speech_->built()) {
        docked_speech_->setScale(scale_);
        docked_speakers_->reshow(scale_);
    }
    if (model()->minimized())
        pinMiniAvatarToTarget();
    updateSpeakEffectPosition();
    updateInputRegion();
    update();
}

void VyrPopupBall::applyAvatarZoomLayout()
{
    const bool minimized = model()->minimized();
    // The comic style shapes the open avatar only, so the docked form is laid out without it.
    const bool comic = comicStyle() && !minimized;
    avatar_panel_->resize(BallLayout(scale_).avatar(zoom_.forLayout(minimized, comic), comic));
    // A hidden panel gets its resize event only when it shows; the placement needs it now.
    avatar_label_->setGeometry(avatar_panel_->rect());
    syncLive2dGeometry();
}

void VyrPopupBall::syncLive2dGeometry()
{
    if (pet_view_)
        pet_view_->fit(scale_, model()->minimized() ? 1.0 : zoom_.zoom());
}

void VyrPopupBall::applyPanelSide(PanelSide side)
{
    // The placement is worked out from the current widget sizes, so both panels must have their
    // final size before this runs. That is why callers run applyAvatarZoomLayout first.
    const BallLayout::Placement placement =
        BallLayout(scale_).place(size(), avatar_panel_->size(), expanded_panel_->size(), side);
    expanded_panel_->move(placement.panel);
    avatar_panel_->move(placement.avatar);
    updateMiniAvatar();
    updateInputRegion();
}

void VyrPopupBall::refreshPanelSide()
{
    try {
        const QWidget* content = expandedAvatarContentWidget();
        if (model()->minimized() || !content)
            return;
        // The side is chosen from the place of the visible content on the screen, not from the
        // window, which is larger than what it shows. The screen is the one under the content's
        // centre.
        const QRect global(content->mapToGlobal(QPoint()), content->size());
        const QScreen* screen = screenAt(global.center());
        if (!screen)
            return;
        view_model_->updatePanelSide(global, expanded_panel_->width(), S(BallLayout::kGap),
                                     screen->availableGeometry());
        const QPoint clamped = clampWindowToKeepImageVisible(frameGeometry().topLeft());
        // An unchanged position skips move(), so no needless move event follows.
        if (clamped != frameGeometry().topLeft())
            move(clamped);
    } catch (...) {
        writeLog(LogWarning, kTag, "refreshPanelSide threw");
    }
}

QWidget* VyrPopupBall::expandedAvatarContentWidget() const
{
    return pet_view_->content(*avatar_panel_);
}

QPoint VyrPopupBall::clampWindowToKeepImageVisible(QPoint proposed) const
{
    return place_->keepingVisible(proposed, expandedAvatarContentWidget());
}

void VyrPopupBall::animateWindowTo(QPoint target)
{
    glide_->to(target);
}

void VyrPopupBall::restoreAvatarZoomForAgent(const QString& agent_id)
{
    zoom_.restore(agent_id);
}

void VyrPopupBall::applyAgentLayoutForAgent(const QString& agent_id)
{
    // The agent's layout is applied right here, so one still waiting must not run later and
    // override it.
    cancelDeferredAgentLayout();
    layout_deferral_->setApplied(agent_id);
    restoreAvatarZoomForAgent(agent_id);
    // The docked form takes over only the zoom. The sizes follow when applyMinimizedLayout opens
    // the ball; the stored position is not applied here.
    if (model()->minimized())
        return;
    applyAvatarZoomLayout();
    applyPanelSide(view_model_->panelSide());
    refreshPanelSide();
    // The stored position is clamped last, when the avatar already has the new agent's size.
    // Without a stored position the window stays where refreshPanelSide left it.
    if (const std::optional<QPoint> stored = lumiaro::BallWindowPlace::stored(agent_id))
        animateWindowTo(clampWindowToKeepImageVisible(*stored));
}

bool VyrPopupBall::showsLive2DForCurrentBot() const
{
    return pet_view_->shown() == lumiaro::BallPetShown::Model;
}

bool VyrPopupBall::shouldDeferAgentLayout(const QString& agent_id, const QString& live2d_url) const
{
    const bool live2d = showsLive2DForCurrentBot();
    // The loaded address counts only while a model is on show; otherwise an empty string stands in
    // for it.
    return layout_deferral_->shouldDefer(
        {model()->minimized(), live2d, live2d ? pet_view_->pet().loadedUrl() : QString()}, agent_id,
        live2d_url);
}

void VyrPopupBall::deferAgentLayout(const QString& agent_id)
{
    layout_deferral_->defer(agent_id);
}

void VyrPopupBall::onMaxBgReady()
{
    refreshLeftImageDisplay();
    // While a Live2D model is shown, the picture does not decide when the layout may change, so a
    // deferred layout keeps waiting.
    if (!showsLive2DForCurrentBot())
        flushDeferredAgentLayout();
}

void VyrPopupBall::flushDeferredAgentLayout()
{
    // Nothing deferred means nothing to do, so callers may flush without asking first.
    const std::optional<QString> deferred = layout_deferral_->take();
    if (!deferred)
        return;
    const QString agent = *deferred;
    writeLog(LogInfo, kTag,
             "flush deferred agent layout: agent='%s' window=(%d,%d) panel=%dx%d zoom=%.2f",
             qUtf8Printable(agent), pos().x(), pos().y(), avatar_panel_->width(),
             avatar_panel_->height(), zoom_.zoom());
    applyAgentLayoutForAgent(agent);
    writeLog(LogInfo, kTag, "flush deferred agent layout done: window=(%d,%d) panel=%dx%d",
             pos().x(), pos().y(), avatar_panel_->width(), avatar_panel_->height());
}

void VyrPopupBall::cancelDeferredAgentLayout()
{
    layout_deferral_->cancel();
}

void VyrPopupBall::applyMinimizedLayout(bool minimized)
{
    if (minimized) {
        // The open position is saved before anything else, since pinMiniAvatarToTarget moves the
        // window further down and openPlace() is needed to come back.
        place_->rememberOpen();
        applyAvatarZoomLayout();
        applyPanelSide(view_model_->panelSide());
        model()->setButtonPanelVisible(false);
        avatar_panel_->hide();
        updateMiniAvatar();
        updateSpeakingAnimation();
        applySpeakingMiniSize();
        // The pin comes after the avatar and the speaking size are set, because the offset depends
        // on where the docked avatar lies by then.
        pinMiniAvatarToTarget();
        updateInputRegion();
        update();
        return;
    }
    // The docked form's popups and bubbles do not outlive it.
    embedded_menu_->hidePopups();
    docked_speech_->hideAll();
    avatar_panel_->show();
    applyAvatarZoomLayout();
    applyPanelSide(view_model_->panelSide());
    applyPetStyleVisibility();
    updateMiniAvatar();
    updateSpeakingAnimation();
    // The window returns to its remembered place, clamped with the open avatar's size. Only then
    // can refreshPanelSide judge the side, which depends on the position on the screen.
    move(clampWindowToKeepImageVisible(place_->openPlace()));
    refreshPanelSide();
    presentWindow();
    update();
}

void VyrPopupBall::updateMiniAvatar()
{
    const bool minimized = model()->minimized();
    docked_avatar_->place(avatar_panel_->geometry(), view_model_->panelSide(), scale_);
    if (minimized && !desktopPictureWanted())
        desktop_bg_stale_ = true;
    else if (minimized && !desktopPicture().isNull())
        docked_avatar_->showPicture(desktopPicture(), scale_);
    mini_avatar_label_->setVisible(minimized);
}

void VyrPopupBall::pinMiniAvatarToTarget()
{
    if (!model()->minimized() || pin_in_progress_)
        return;
    // move() can deliver its move event before it returns. The flag keeps a nested call from
    // pinning again in the middle of the first one.
    pin_in_progress_ = true;
    const QScreen* screen = screenAt(frameGeometry().center());
    if (screen) {
        const QPoint offset = docked_avatar_->offsetToPlace(screen->availableGeometry(), scale_);
        // The offset is the way still to go. A window at (1900, 400) with offset (-12, 0) moves to
        // (1888, 400); a null offset means it is in place and the speakers need not follow.
        if (!offset.isNull()) {
            move(pos() + offset);
            docked_speakers_->followAvatar(scale_);
        }
    }
    pin_in_progress_ = false;
}

void VyrPopupBall::applyPetStyleVisibility()
{
    const bool still = pet_view_->apply();
    if (!model()->minimized()) {
        applyAvatarZoomLayout();
        applyPanelSide(view_model_->panelSide());
    }
    // While an agent layout is deferred the old picture stays, so that the new one does not appear
    // in the old agent's size.
    if (still && !layout_deferral_->pending())
        refreshLeftImageDisplay();
    if (pet_view_->takeRenderModeChange())
        emit floatRenderingChanged();
    updateInputRegion();
}

void VyrPopupBall::prewarmLive2dFromCache(const QString& agent_id, AgentInfoManager& agents)
{
    pet_view_->prewarm(agent_id, agents);
}

void VyrPopupBall::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    const bool shown = pet_view_->contentShown();
    // The wheel zooms only over the visible open avatar. Other events, also purely horizontal ones
    // with a vertical delta of 0, go to the base class.
    if (model()->minimized() || !avatar_panel_->isVisible() || !shown || delta == 0
        || !avatar_panel_->geometry().contains(event->position().toPoint())) {
        QWidget::wheelEvent(event);
        return;
    }
    if (zoom_.wheel(delta, comicStyle())) {
        applyAvatarZoomLayout();
        applyPanelSide(view_model_->panelSide());
        refreshPanelSide();
        refreshLeftImageDisplay();
        update();
    }
    // The event is accepted even if the zoom did not change, as at a limit, so a turn over the
    // avatar is not passed on to a parent.
    event->accept();
}
