#pragma once

#include "proto/e_common.pb.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class AgentInfoManager;
class VyrPopupBall;
class QTimer;

class FloatMiniMenuViewModel;

namespace lumiaro {

class ChatRoomViewModel;

/// The room of the character on show, spoken through the ball: what is typed into the ball goes
/// to the room, and the room's lines and voices show on the ball as words and who speaks. GUI
/// thread.
class FloatRoomSpeech : public QObject {
    Q_OBJECT

public:
    /// Where the speech shows: `ball` builds the ball when it is wanted, `builtBall` is the ball
    /// only once it is built, and `miniMenu` the mini menu's state, when there is one.
    struct Faces {
        std::function<VyrPopupBall*()> ball;
        std::function<VyrPopupBall*()> builtBall;
        std::function<FloatMiniMenuViewModel*()> miniMenu;
    };

    /// Connects a bound room's lines and voices to whoever hands them on to this speech
    /// (`showText`, `onBotVoiceAmplitude`, `onUserVoiceAmplitude`); the speech lets the
    /// connections go with the room. The start and end of spoken replies
    /// (`onTtsPlaybackStarted`, `onTtsPlaybackFinished`) come from the chat page instead.
    using Listen = std::function<QList<QMetaObject::Connection>(ChatRoomViewModel& room)>;

    /// The character's lines are signed with its name from `agents`, which outlive the speech.
    FloatRoomSpeech(Faces faces, Listen listen, AgentInfoManager& agents, QObject* parent);

    /// Follows `room` through the connections that `listen` makes; null lets the bound one go.
    /// Whoever spoke in the room before is quiet from then on.
    void bindRoom(ChatRoomViewModel* room);
    ChatRoomViewModel* room() const;
    bool anyoneSpeaking() const { return user_speaking_ || bot_speaking_; }
    bool botSpeaking() const { return bot_speaking_; }

    /// Tells the mini menu and the ball who speaks now.
    void updateSpeakingState();
    /// Nobody speaks any more (play ended).
    void quiet();

    void sendText(const QString& text);
    void showText(const nexo::qz::common::TextMsgContent& textContent, bool from_bot);
    void onTtsPlaybackStarted(bool isStreaming);
    void onTtsPlaybackFinished();
    void onBotVoiceAmplitude(double amplitude);
    /// The user's voice: speaking from the first loud sample until 300 ms of quiet.
    void onUserVoiceAmplitude(double amplitude);

private:
    void ensureUserVoiceStopTimer();

    Faces faces_;
    Listen listen_;
    AgentInfoManager& agents_;
    QPointer<ChatRoomViewModel> room_;
    QList<QMetaObject::Connection> room_connections_;
    bool user_speaking_ = false;
    bool bot_speaking_ = false;
    QTimer* user_voice_stop_timer_ = nullptr;
};

/// The display name of the signed-in user's current character in `agents`; empty when unknown.
QString currentBotName(AgentInfoManager& agents);

}
