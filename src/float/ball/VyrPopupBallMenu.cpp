// The ball's side of the mini menu: its embedded bar in the panel.
#include "float/ball/BallDockedSpeech.h"
#include "float/ball/BallEmbeddedMenu.h"
#include "float/ball/BallLayout.h"
#include "float/ball/ExpandedControlPanelView.h"
#include "float/ball/VyrPopupBall.h"

#include "core/log/Log.h"
#include "ui/animation/FrameAnimationController.h"

#include <QLabel>

using lumiaro::BallLayout;
using lumiaro::SpeakingState;

namespace {

constexpr const char* kTag = "VyrPopupBall";

}

PopupMiniMenuBar* VyrPopupBall::embeddedMiniMenu() const
{
    return embedded_menu_->bar();
}

void VyrPopupBall::setFloatMiniMenuViewModel(FloatMiniMenuViewModel* view_model,
                                             lumiaro::game::GameListManager& games,
                                             lumiaro::CallModeVolumeService& call_volume)
{
    if (!view_model) {
        writeLog(LogWarning, kTag, "setFloatMiniMenuViewModel: skip view_model=%p embedded=%p",
                 static_cast<void*>(view_model), static_cast<void*>(embedded_menu_->barWidget()));
        return;
    }
    embedded_menu_->setState(view_model);
    updateInputPlaceholder();
    if (embedded_menu_->barWidget())
        return;
    createEmbeddedMiniMenu(view_model, games, call_volume);
    QWidget* bar = embedded_menu_->barWidget();
    writeLog(LogInfo, kTag,
             "setFloatMiniMenuViewModel: created embedded menu w=%d h=%d margin=%d top=%d "
             "cp_visible=%d",
             bar->width(), bar->height(), S(BallLayout::kMenuLeft), S(BallLayout::kMenuTop),
             int(expanded_panel_->isVisible()));
    bar->show();
    writeLog(LogInfo, kTag, "setFloatMiniMenuViewModel: connecting signal relays");
    writeLog(LogInfo, kTag,
             "setFloatMiniMenuViewModel: embedded menu shown geo=[%d,%d,%d,%d] visible=%d",
             bar->x(), bar->y(), bar->width(), bar->height(), int(bar->isVisible()));
    if (scale_ > 0) {
        applyScaleToLayout();
        writeLog(LogInfo, kTag,
                 "setFloatMiniMenuViewModel: after applyScale geo=[%d,%d,%d,%d] visible=%d",
                 bar->x(), bar->y(), bar->width(), bar->height(), int(bar->isVisible()));
    }
}

void VyrPopupBall::createEmbeddedMiniMenu(FloatMiniMenuViewModel* view_model,
                                          lumiaro::game::GameListManager& games,
                                          lumiaro::CallModeVolumeService& call_volume)
{
    if (!embedded_menu_->build(view_model, play_, games, call_volume, *expanded_panel_, scale_,
                               model()->minimized()))
        return;
    // The minimize button's path syncs the bar itself and says so; this keeps the bar in step
    // when the form changes without the button (play mode).
    connect(this, &VyrPopupBall::minimizedChanged, embedded_menu_,
            &lumiaro::BallEmbeddedMenu::followMinimized);
}

void VyrPopupBall::ensureMiniBot()
{
    docked_speech_->build(scale_);
}

lumiaro::PopupMiniBotView* VyrPopupBall::miniBotView(lumiaro::SpeechSlot slot) const
{
    return docked_speech_->view(slot);
}

void VyrPopupBall::showMiniSpeech(const QString& name, const QString& text, int role)
{
    if (!model()->minimized()) {
        // The bubbles belong to the docked form only.
        if (docked_speech_->built()) {
            miniBotView(lumiaro::SpeechSlot::Lower)->hideSpeech();
            miniBotView(lumiaro::SpeechSlot::Upper)->hideSpeech();
        }
        return;
    }
    if (!isVisible())
        return;
    try {
        ensureMiniBot();
        const lumiaro::SpeechSlot slot = lumiaro::slotForRole(role);
        if (text.isEmpty()) {
            miniBotView(slot)->hideSpeech();
            return;
        }
        takeMiniSpeaker(role);
        docked_speech_->viewModel()->showSlotSpeech(slot, name, text, role);
        speakDocked(SpeakingState(role));
        miniBotView(lumiaro::SpeechSlot::Lower)->repositionSpeech(scale_);
        applySpeakingMiniSize();
    } catch (...) {
        writeLog(LogWarning, kTag, "showMiniSpeech threw");
    }
}

void VyrPopupBall::takeMiniSpeaker(int role)
{
    // The words shown name who speaks now: a hint quiets both sides, and another speaker's words
    // end a change still waiting.
    if (role == 0) {
        speaking_->set(SpeakingState::Idle);
        updateSpeakingAnimation();
        speak_effect_.setDockedWordsUp(true);
        applySpeakingMiniSize();
        return;
    }
    if (role == int(speaking_->state())) {
        speak_effect_.setDockedWordsUp(true);
        return;
    }
    if (speaking_->cancelWaiting())
        writeLog(LogDebug, kTag, "showMiniSpeech: cancelled debounce (role=%d)", role);
    speaking_->set(SpeakingState(role));
    updateSpeakingAnimation();
    speak_effect_.setDockedWordsUp(true);
    applySpeakingMiniSize();
}

void VyrPopupBall::onMiniSpeechHidden()
{
    try {
        if (!docked_speech_->built())
            return;
        if (docked_speech_->wordsUp()) {
            writeLog(LogDebug, kTag, "onMiniSpeechHidden: one instance still visible, skip clear");
            return;
        }
        speak_effect_.setDockedWordsUp(false);
        speaking_->set(SpeakingState::Idle);
        frame_controller_->stop();
        applySpeakingMiniSize();
    } catch (...) {
        writeLog(LogWarning, kTag, "onMiniSpeechHidden threw");
    }
}

void VyrPopupBall::applySpeakingMiniSize()
{
    if (!model()->minimized() || !docked_speech_->built())
        return;
    docked_speech_->fit(speaking_->state(), speak_effect_.dockedWordsUp(), dockedAvatarRect(),
                        scale_);
    pinMiniAvatarToTarget();
}

QRect VyrPopupBall::dockedAvatarRect() const
{
    return mini_avatar_label_
               ? QRect(mini_avatar_label_->mapTo(this, QPoint()), mini_avatar_label_->size())
               : QRect();
}

void VyrPopupBall::followMiniAvatar()
{
    docked_speech_->follow(dockedAvatarRect(), scale_);
}

void VyrPopupBall::reshowMiniSpeech()
{
    if (!model()->minimized() || !docked_speech_->built())
        return;
    if (docked_speech_->reshow(scale_))
        applySpeakingMiniSize();
}

void VyrPopupBall::speakDocked(SpeakingState speaker)
{
    const bool downloaded = remote_pictures_->framesReady(true);
    docked_speech_->speak(speaker, dockedAvatarRect(), scale_,
                          downloaded ? remote_pictures_->frames(true) : QList<QPixmap>(),
                          buildFramePathsForRole(SpeakingState::BotSpeaking));
}

void VyrPopupBall::updateMiniSpeakers()
{
    ensureMiniBot();
    if (speaking_->state() == SpeakingState::Idle)
        docked_speech_->freeze();
    else
        speakDocked(speaking_->state());
}

void VyrPopupBall::finishMiniSpeakers(SpeakingState state)
{
    docked_speech_->finish(state);
}
