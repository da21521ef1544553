#pragma once

#include "chat/model/voice/VoiceTimings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class NyoWebSocketClient;
class RawAudioCapture;
class TtsMarkedAudioPlayer;
class QTimer;

namespace nexo::qz::common {
class MsgInfo;
}

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}

class CallDeviceRecovery;
class CallModeVolumeService;
class StreamedVoicePlayback;
class VoiceCallRoom;

/// A hands-free voice call: the microphone is captured continuously and every frame goes out at
/// once as an audio element on the voice socket, whose replies come back through
/// `frameReceived`. After a hang-up the socket stays open for a grace period, so that the
/// reply's last packets still arrive and a redial keeps the socket.
///
/// Its state stands for the view model's `m_audioWsClient`, `m_audioWsCloseTimer`,
/// `m_callCapture`, `m_voiceSessionId` and `m_micMuted`. GUI thread.
class VoiceCallSession : public QObject {
    Q_OBJECT

public:
    /// Owns the voice socket and its grace timer, nothing else; the clips of the game that wait
    /// for the speech come from `play`; a call begins and ends the call mode of `callVolume`.
    VoiceCallSession(VoiceCallRoom* room, RawAudioCapture* capture, TtsMarkedAudioPlayer* player,
                     CallDeviceRecovery* devices, StreamedVoicePlayback* playback,
                     buddy::BuddyPlayStatus& play, CallModeVolumeService& callVolume,
                     VoiceTimings timings, QObject* parent = nullptr);

    void beginVoiceCall();
    /// Also when no call runs, it leaves everything as after a call.
    void endVoiceCall();
    void setMicMuted(bool muted);
    /// One captured frame.
    void sendAudioData(const QByteArray& frame);

    /// Empty when no call runs.
    const QString& voiceSessionId() const { return m_voiceSessionId; }
    bool inCall() const { return !m_voiceSessionId.isEmpty(); }
    bool isMicMuted() const { return m_micMuted; }
    NyoWebSocketClient* audioSocket() const { return m_audioWsClient; }

signals:
    /// A frame from the voice socket, for the room's message handling.
    void frameReceived(const QByteArray& frame);
    /// The call's speaker could not be opened.
    void callAudioDeviceFailed();
    /// `endVoiceCall` ran: whatever waited to end the call has nothing left to end.
    void voiceCallEnded();
    /// The call's voice socket is up: what the user says now reaches the character.
    void callConnected();
    /// The call's voice socket did not come up in time, or was lost and did not come back in
    /// time: nothing the user says is heard.
    void callConnectFailed();

private:
    void closeSocketAfterGrace();
    /// Closes the recording of the character's speech in the format it was streamed in.
    void closeSpeechDump();
    void onConnectTimeout();
    QByteArray buildAudioFrame(const QByteArray& pcm) const;
    /// Puts the clip chunks waiting in the play session into `info`; each rides in one frame.
    void attachWaitingVideo(nexo::qz::common::MsgInfo& info) const;

    VoiceCallRoom* m_room;
    buddy::BuddyPlayStatus& m_play;
    CallModeVolumeService& m_callVolume;
    RawAudioCapture* m_callCapture;
    TtsMarkedAudioPlayer* m_replyPlayer;
    CallDeviceRecovery* m_devices;
    StreamedVoicePlayback* m_playback;
    VoiceTimings m_timings;
    NyoWebSocketClient* m_audioWsClient;
    QTimer* m_audioWsCloseTimer;
    QTimer* m_connectTimer;
    QString m_voiceSessionId;
    /// The call's socket has been up since the call began or since it was last lost.
    bool m_callSocketUp = false;
    bool m_micMuted = false;
};

}
