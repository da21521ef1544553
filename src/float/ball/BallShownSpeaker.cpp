/*
 * Routes who speaks, and how loudly, to one of two displays, picked anew in each call by the
 * model's minimized flag. A new state is stored in the shared BallSpeaking before the display
 * follows, and a level counts only when it matches that stored state.
 */
#include "float/ball/BallShownSpeaker.h"

#include "core/config/UserConfig.h"
#include "core/log/Guarded.h"
#include "float/ball/BallDockedSpeakers.h"
#include "float/ball/BallDockedSpeech.h"
#include "float/ball/BallSpeakEffectView.h"
#include "float/ball/BallSpeaking.h"
#include "float/ball/PopupBallModel.h"
#include "float/menu/PopupMiniBot.h"
#include "ui/animation/FrameAnimationController.h"

#include <QLabel>
#include <QWidget>

#include <utility>

namespace lumiaro {

BallShownSpeaker::BallShownSpeaker(const Parts& parts, Ball ball, QObject* parent)
    : QObject(parent)
    , parts_(parts)
    , ball_(std::move(ball))
    , open_(parts.open)
{
    // The lambda's reference reaches the view itself, which outlives this, and not the local name.
    BallSpeakEffectView& view = parts_.open.view;
    connect(view.frames(), &FrameAnimationController::frameChanged, this, [this, &view] {
        guarded("VyrPopupBall", "frameChanged: 异常", [&] {
            // Hiding the view does not stop its frames, so a step that comes while the label is
            // hidden is skipped here.
            if (!parts_.model.minimized() && view.label()->isVisible())
                view.showFrame();
        });
    });
}

void BallShownSpeaker::take(SpeakingState state)
{
    // Storing the state emits nothing, so the display has to be told by the call that follows.
    parts_.speaking.set(state);
    follow();
    if (!parts_.model.minimized())
        return;
    parts_.docked.fit(ball_.scale());
    parts_.docked.finish(state);
}

void BallShownSpeaker::follow()
{
    if (!parts_.model.minimized()) {
        followEffect();
        return;
    }
    parts_.open.view.hide();
    parts_.docked.followSpeaking(ball_.scale());
    parts_.window.update();
}

void BallShownSpeaker::followEffect()
{
    if (parts_.model.minimized()) {
        parts_.open.view.hide();
        return;
    }
    // The scale is read now, while pointerNear is handed over uncalled.
    open_.follow(ball_.scale(), UserConfig::getCurrentAgentId(), ball_.pointerNear);
    parts_.window.update();
}

void BallShownSpeaker::place()
{
    if (parts_.model.minimized())
        return;
    open_.place(ball_.scale());
}

void BallShownSpeaker::setLevel(SpeakingState speaker, double level)
{
    if (parts_.speaking.state() != speaker)
        return;
    if (!parts_.model.minimized()) {
        parts_.open.view.frames()->setAmplitude(level);
        return;
    }
    // Whoever is not the user maps to the lower side, Idle included.
    const SpeechSlot side =
        speaker == SpeakingState::UserSpeaking ? SpeechSlot::Upper : SpeechSlot::Lower;
    // A side without a view drops the level.
    if (PopupMiniBotView* view = parts_.speech.view(side))
        view->setVoiceLevel(level);
}

}
