#pragma once

#include "float/menu/SpeakingState.h"

#include <QObject>
#include <QTimer>

namespace lumiaro {

/// Who the ball shows speaking. The user's voice right after the character's waits 200 ms: when
/// the character speaks on by then, its speech stays on show, so that a short echo of its voice
/// does not flip the ball to the user. GUI thread.
class BallSpeaking : public QObject {
    Q_OBJECT

public:
    explicit BallSpeaking(QObject* parent = nullptr);

    SpeakingState state() const { return state_; }
    /// Takes `state` as who speaks, without telling anyone.
    void set(SpeakingState state) { state_ = state; }
    bool botSpeaking() const { return bot_speaking_; }
    /// A change to the user's speech is waiting.
    bool waiting() const { return debounce_.isActive(); }
    /// Who speaks as the room last settled it, whatever words beside the docked ball show.
    SpeakingState asked() const { return asked_; }

    /// Who speaks now, as the room says: `settled` follows at once, or after the wait.
    void request(SpeakingState next);
    /// Whether the character's voice is heard; heard again, it ends a change still waiting.
    void setBotSpeaking(bool speaking);
    /// Drops a change still waiting; true when there was one.
    bool cancelWaiting();
    /// Nobody speaks, and nothing waits.
    void reset();

signals:
    /// `state` is who speaks now.
    void settled(lumiaro::SpeakingState state);

private:
    SpeakingState state_ = SpeakingState::Idle;
    SpeakingState asked_ = SpeakingState::Idle;
    bool bot_speaking_ = false;
    QTimer debounce_;
};

/// The built-in frames of the speaking animation of `role`: the user's, or the character's (the
/// default character has frames of its own), for the ball or its docked avatar.
QStringList speakFramePaths(SpeakingState role, bool minimized, bool defaultCharacter);
/// The same for the character `agentId`.
QStringList speakFramePathsOf(SpeakingState role, bool minimized, const QString& agentId);

}
