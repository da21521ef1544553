/*
 * Turns words for the docked ball into a speaking state and keeps bubbles, avatar frames and the
 * speaking effect in step with it. Incoming words pass from `say` through `show`, which takes the
 * speaker before the bubble and the frames are updated, and then fits the layout. When words go,
 * `takeHidden` undoes this once neither side has words left. The words-up flag lives in the
 * effect, and `fit` reads it from there, so it is set before each fit that depends on it.
 */
#include "float/ball/BallDockedSpeakers.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "float/ball/BallDockedSpeech.h"
#include "float/ball/BallRemotePictures.h"
#include "float/ball/BallSpeakEffect.h"
#include "float/ball/BallSpeaking.h"
#include "float/ball/PopupBallModel.h"
#include "ui/animation/FrameAnimationController.h"

#include <QWidget>

namespace lumiaro {

namespace {

constexpr char kTag[] = "VyrPopupBall";

}

BallDockedSpeakers::BallDockedSpeakers(const Parts& parts, QObject* parent)
    : QObject(parent)
    , parts_(parts)
{
}

void BallDockedSpeakers::show(const QString& name, const QString& text, int role, double scale)
{
    try {
        parts_.speech.build(scale);
        const SpeechSlot slot = slotForRole(role);
        // Empty text takes down one side and returns before the speaker is touched.
        if (text.isEmpty()) {
            parts_.speech.view(slot)->hideSpeech();
            return;
        }
        takeSpeaker(role, scale);
        parts_.speech.viewModel()->showSlotSpeech(slot, name, text, role);
        // For a hint the role is 0, which matches neither speaking side, so no frames start.
        speak(SpeakingState(role), scale);
        parts_.speech.view(SpeechSlot::Lower)->repositionSpeech(scale);
        fit(scale);
    } catch (...) {
        writeLog(LogWarning, kTag, "showMiniSpeech threw");
    }
}

void BallDockedSpeakers::say(const QString& name, const QString& text, int role, double scale)
{
    if (!parts_.model.minimized()) {
        // The bubbles belong to the docked form only.
        if (parts_.speech.built()) {
            parts_.speech.view(SpeechSlot::Lower)->hideSpeech();
            parts_.speech.view(SpeechSlot::Upper)->hideSpeech();
        }
        return;
    }
    if (!parts_.window.isVisible())
        return;
    show(name, text, role, scale);
}

void BallDockedSpeakers::takeSpeaker(int role, double scale)
{
    // The words shown name who speaks now: a hint quiets both sides, and another speaker's words
    // end a change still waiting.
    if (role == 0) {
        parts_.speaking.set(SpeakingState::Idle);
        emit speakerChanged();
        // Raised before the fit: with nobody speaking and no words up, the fit would clear the
        // character's frame.
        parts_.effect.setDockedWordsUp(true);
        fit(scale);
        return;
    }
    // More words from the same speaker raise no signal; the speaker has not changed.
    if (role == int(parts_.speaking.state())) {
        parts_.effect.setDockedWordsUp(true);
        return;
    }
    if (parts_.speaking.cancelWaiting())
        writeLog(LogDebug, kTag, "showMiniSpeech: cancelled debounce (role=%d)", role);
    parts_.speaking.set(SpeakingState(role));
    emit speakerChanged();
    parts_.effect.setDockedWordsUp(true);
    fit(scale);
}

void BallDockedSpeakers::takeHidden(double scale)
{
    try {
        if (!parts_.speech.built())
            return;
        // Both sides report here, so the first to go leaves the state alone while the other still
        // shows words.
        if (parts_.speech.wordsUp()) {
            writeLog(LogDebug, kTag, "onMiniSpeechHidden: one instance still visible, skip clear");
            return;
        }
        parts_.effect.setDockedWordsUp(false);
        if (!parts_.model.minimized()) {
            // Opened since, the ball shows who speaks in the room: the last docked words end only
            // the speaking they showed, and the open effect follows.
            parts_.speaking.set(parts_.speaking.asked());
            emit speakerChanged();
            return;
        }
        // The state is Idle and the flag already down when the fit runs, which is what lets it
        // clear both avatars.
        parts_.speaking.set(SpeakingState::Idle);
        parts_.frames.stop();
        fit(scale);
    } catch (...) {
        writeLog(LogWarning, kTag, "onMiniSpeechHidden threw");
    }
}

void BallDockedSpeakers::fit(double scale)
{
    // Skipping the fit also skips `fitted`, so listeners hear only of a layout that was applied.
    if (!parts_.model.minimized() || !parts_.speech.built())
        return;
    parts_.speech.fit(parts_.speaking.state(), parts_.effect.dockedWordsUp(), avatarRect(), scale);
    emit fitted();
}

QRect BallDockedSpeakers::avatarRect() const
{
    return QRect(parts_.avatar.mapTo(&parts_.window, QPoint()), parts_.avatar.size());
}

void BallDockedSpeakers::followAvatar(double scale)
{
    parts_.speech.follow(avatarRect(), scale);
}

void BallDockedSpeakers::reshow(double scale)
{
    if (!parts_.model.minimized() || !parts_.speech.built())
        return;
    if (parts_.speech.reshow(scale))
        fit(scale);
}

void BallDockedSpeakers::speak(SpeakingState speaker, double scale)
{
    // Without downloaded frames an empty list is passed, which makes the speech fall back to the
    // file paths.
    const bool downloaded = parts_.pictures.framesReady(true);
    parts_.speech.speak(speaker, avatarRect(), scale,
                        downloaded ? parts_.pictures.frames(true) : QList<QPixmap>(),
                        speakFramePathsOf(SpeakingState::BotSpeaking, parts_.model.minimized(),
                                          UserConfig::getCurrentAgentId()));
}

void BallDockedSpeakers::followSpeaking(double scale)
{
    // Built first, since the speech ignores a speaker before then.
    parts_.speech.build(scale);
    if (parts_.speaking.state() == SpeakingState::Idle)
        parts_.speech.freeze();
    else
        speak(parts_.speaking.state(), scale);
}

void BallDockedSpeakers::finish(SpeakingState state)
{
    parts_.speech.finish(state);
}

}
