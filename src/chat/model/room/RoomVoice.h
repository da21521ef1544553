#pragma once

#include "chat/model/voice/ChatVoice.h"
#include "chat/model/voice/VoiceCallRoom.h"
#include "chat/model/voice/VoiceMessageRows.h"

#include <QObject>

#include <functional>

namespace lumiaro {

class ChatRoomViewModel;
class IMouthSubstituteService;

/// The voice of a chat room view model: it gives the voice collaborators the room, its rows and
/// its request object, and passes their signals on under the view model's own. The page reaches
/// the voice call, push-to-talk and replay through it. GUI thread.
class RoomVoice : public QObject, public VoiceCallRoom, public VoiceMessageRows {
    Q_OBJECT

public:
    /// `startNewRound` begins the view model's next round; `energyHangupPending` answers whether
    /// the call ends once the speech queue has played. A child of `viewModel`.
    RoomVoice(ChatRoomViewModel* viewModel, std::function<void()> startNewRound,
              std::function<bool()> energyHangupPending, VoiceTimings timings = {});
    /// Takes the voice down first: a call that runs ends while this room can still answer it.
    ~RoomVoice() override;

    ChatVoice& voice() { return *m_voice; }

    void beginVoiceCall();
    void endVoiceCall();
    void setMicMuted(bool muted);
    void scheduleAudioDeviceRebuild(bool inputChanged, bool outputChanged);
    void talkReleaseAndSend(const QByteArray& pcm, const TalkAsrSendOptions& options);
    void playTtsUrl(const QString& url);
    /// The speech files queued so far are not played; the one playing stops.
    void dropTtsQueue();
    /// The character's speech goes to `service` too while its mouth is on; null for none. Not
    /// owned; it outlives the room or is taken away first.
    void setMouthService(IMouthSubstituteService* service);
    /// A response of the chat stream that the reply round has checked and found to carry
    /// streamed speech.
    void handleStreamedSpeech(const nexo::qz::e_chat_server::SendMessageRsp& rsp);

    const QString& voiceSessionId() const;
    bool inputUnavailable() const;
    bool outputUnavailable() const;

    QString chatRoomId() const override;
    QString agentId() const override;
    QString reqId() const override;
    void startNewRound() override { m_startNewRound(); }
    void fillSendContext(nexo::qz::e_chat_server::SendMessageReq& request) const override;
    CommerceService& commerce() const override;

    std::optional<ChatMessage> message(qint64 elementMsgId) const override;
    bool edit(qint64 elementMsgId, const std::function<void(ChatMessage&)>& edit) override;
    void appendNotice(const QString& text) override;

signals:
    /// The speech queue ran dry while the call waits to hang up after it.
    void ttsQueueFinished();
    /// A queued speech file failed while the call waits to hang up after it.
    void ttsQueueFailed();
    /// The call was ended, whether one ran or not.
    void voiceCallEnded();
    /// The call's voice socket did not come up in time: the call cannot be heard.
    void callConnectFailed();

private:
    void forwardSignals();
    bool isFloatRound(const QString& reqId) const;

    ChatRoomViewModel* m_viewModel;
    std::function<void()> m_startNewRound;
    ChatVoice* m_voice;
};

}
