#pragma once

#include "chat/model/voice/TalkRecognition.h"
#include "chat/model/voice/VoiceAudioLru.h"
#include "chat/model/voice/VoiceReplay.h"
#include "chat/model/voice/VoiceTimings.h"

#include <QObject>

#include <functional>

class NyoPbRequest;
class RawAudioCapture;
class TalkAudioCapture;
class TtsMarkedAudioPlayer;

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}

class CallDeviceRecovery;
class CallModeVolumeService;
class GlobalVolumeService;
class StreamedVoicePlayback;
class VoiceCallRoom;
class VoiceCallSession;
class VoiceMessageRows;

/// The voice of a chat room: its audio objects and the collaborators that run calls, streamed
/// speech, replay and push-to-talk, wired together. The view model owns one and forwards to it;
/// the signals carry the view model's names.
///
/// It stands for the view model's `m_callCapture`, `m_talkCapture` and `m_replyPlayer`; the
/// collaborators hold the rest of the voice state. GUI thread.
class ChatVoice : public QObject {
    Q_OBJECT

public:
    /// `room`, `rows`, `request`, `play`, `callVolume` and `globalVolume` are not owned and outlive
    /// this object.
    /// `isFloatRound` tells whether the user's messages of a round came from the float ball.
    ChatVoice(VoiceCallRoom* room, VoiceMessageRows* rows, NyoPbRequest* request,
              buddy::BuddyPlayStatus& play, CallModeVolumeService& callVolume,
              GlobalVolumeService& globalVolume,
              std::function<bool(const QString& reqId)> isFloatRound, VoiceTimings timings = {},
              QObject* parent = nullptr);
    ~ChatVoice() override;

    VoiceCallSession& call() const { return *m_call; }
    CallDeviceRecovery& devices() const { return *m_devices; }
    StreamedVoicePlayback& playback() const { return *m_playback; }
    VoiceReplay& replay() const { return *m_replay; }
    TalkRecognition& talk() const { return *m_talk; }
    VoiceAudioLru& lru() { return m_lru; }

    RawAudioCapture* callCapture() const { return m_callCapture; }
    TalkAudioCapture* talkCapture() const { return m_talkCapture; }
    TtsMarkedAudioPlayer* replyPlayer() const { return m_replyPlayer; }

signals:
    void voiceReplyStarted(bool isStreaming);
    void voiceReplyFinished();
    void voiceBubbleAnimationStarted(qlonglong elementMsgId);
    void voiceBubbleAnimationStopped(qlonglong elementMsgId);
    void voiceDownloadStarted(qlonglong elementMsgId);
    void voiceDownloadFinished(qlonglong elementMsgId);
    void voiceDownloadFailed(qlonglong elementMsgId);
    void voicePlaybackFailed(QString message);
    void lowVolumeHintRequested(QString text);
    void userVoiceAmplitudeChanged(double amplitude);
    void botVoiceAmplitudeChanged(double amplitude);
    void voiceCaptureError(QString errorMessage);
    void callAudioDeviceFailed();
    /// The speech queue ran dry while the call waits to hang up after it.
    void ttsQueueFinished();
    /// A queued speech file failed while the call waits to hang up after it.
    void ttsQueueFailed();
    /// The call was ended, whether one ran or not.
    void voiceCallEnded();
    /// The call's voice socket did not come up in time.
    void callConnectFailed();
    /// A frame from the voice socket, for the room's message handling.
    void frameReceived(const QByteArray& frame);

private:
    void initVoiceObjects();
    void onCallAudioDeviceFailed();

    VoiceMessageRows* m_rows;
    RawAudioCapture* m_callCapture;
    TalkAudioCapture* m_talkCapture;
    TtsMarkedAudioPlayer* m_replyPlayer;
    VoiceAudioLru m_lru;
    CallDeviceRecovery* m_devices = nullptr;
    StreamedVoicePlayback* m_playback = nullptr;
    VoiceCallSession* m_call = nullptr;
    VoiceReplay* m_replay = nullptr;
    TalkRecognition* m_talk = nullptr;
};

}
