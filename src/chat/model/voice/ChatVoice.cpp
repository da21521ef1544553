/*
 * Builds the audio objects and voice collaborators of a room and wires them together. Captured
 * call audio goes to the session, device errors go to the recovery, and replies from the stream
 * and from replay share one player. What the collaborators report comes out through this object's
 * own signals. The construction order follows the pointers they hand each other; links that point
 * backwards are callbacks that look up the session when they are called. A running call has to end
 * before the children go, which the destructor sees to.
 */
#include "chat/model/voice/ChatVoice.h"

#include "audio/capture/RawAudioCapture.h"
#include "audio/capture/TalkAudioCapture.h"
#include "audio/playback/TtsMarkedAudioPlayer.h"
#include "chat/model/voice/CallDeviceRecovery.h"
#include "chat/model/voice/StreamedVoicePlayback.h"
#include "chat/model/voice/VoiceCallRoom.h"
#include "chat/model/voice/VoiceCallSession.h"

namespace lumiaro {

// Devices come before playback, playback before the session, and the replay after playback,
// because each takes pointers to the earlier ones. Moving one up would hand out a null pointer.
ChatVoice::ChatVoice(VoiceCallRoom* room, VoiceMessageRows* rows, NyoPbRequest* request,
                     buddy::BuddyPlayStatus& play, CallModeVolumeService& callVolume,
                     GlobalVolumeService& globalVolume,
                     std::function<bool(const QString&)> isFloatRound, VoiceTimings timings,
                     QObject* parent)
    : QObject(parent)
    , m_rows(rows)
    , m_callCapture(new RawAudioCapture(this))
    , m_talkCapture(new TalkAudioCapture(this))
    , m_replyPlayer(new TtsMarkedAudioPlayer(this))
    , m_lru(rows)
{
    // The call's id is read through the session, which is made last.
    m_devices = new CallDeviceRecovery(
        m_callCapture, m_replyPlayer,
        [this] { return m_call != nullptr ? m_call->voiceSessionId() : QString(); }, timings, this);
    // Playback exists before the session, so its question whether a call runs is answered with no
    // until the session is there.
    m_playback = new StreamedVoicePlayback(
        m_replyPlayer, rows, &m_lru, m_devices, callVolume, globalVolume,
        [this] { return m_call != nullptr && m_call->inCall(); }, std::move(isFloatRound), timings,
        this);
    // From here on the callbacks given to the devices and to playback reach a real session.
    m_call = new VoiceCallSession(room, m_callCapture, m_replyPlayer, m_devices, m_playback, play,
                                  callVolume, timings, this);
    // The room id is passed as a function, so a replay sees the room as it is at that time and not
    // as it was at construction.
    m_replay = new VoiceReplay(
        m_replyPlayer, m_playback, rows, &m_lru, request, [room] { return room->chatRoomId(); },
        [this] { return m_call != nullptr && m_call->inCall(); }, this);
    m_talk = new TalkRecognition(request, this);
    // Connecting needs every collaborator to exist, so this stays the last step.
    initVoiceObjects();
}

ChatVoice::~ChatVoice()
{
    // A call that runs ends, and a push-to-talk take is thrown away.
    if (m_call->inCall())
        m_call->endVoiceCall();
    // The capture and the collaborators are children and are deleted by the base class after this
    // body, so they can still be used here.
    if (m_talkCapture->isCapturing())
        m_talkCapture->stopCapture();
}

void ChatVoice::initVoiceObjects()
{
    // Captured audio goes straight to the session, without a signal of this object in between.
    connect(m_callCapture, &RawAudioCapture::rawDataReceived, m_call,
            &VoiceCallSession::sendAudioData);
    // The call capture and the push-to-talk capture below feed the same amplitude signal, so
    // listeners cannot tell from it which one is recording.
    connect(m_callCapture, &RawAudioCapture::amplitudeChanged, this,
            &ChatVoice::userVoiceAmplitudeChanged);
    connect(m_callCapture, &RawAudioCapture::captureError, m_devices,
            &CallDeviceRecovery::onCaptureError);
    // The devices, the session and playback all report a lost device through this one signal, so
    // the clean-up hangs on the signal and not on each source. Connected during construction, it
    // runs before receivers that connect later.
    connect(this, &ChatVoice::callAudioDeviceFailed, this, &ChatVoice::onCallAudioDeviceFailed);
    connect(m_talkCapture, &TalkAudioCapture::amplitudeChanged, this,
            &ChatVoice::userVoiceAmplitudeChanged);
    connect(m_talkCapture, &TalkAudioCapture::captureError, this, &ChatVoice::voiceCaptureError);
    // The recovery hears of a lost output first and decides whether to rebuild it; the signal for
    // the room follows once the side is given up.
    connect(m_replyPlayer, &RawAudioPlayer::outputDeviceFailed, m_devices,
            &CallDeviceRecovery::onOutputDeviceFailed);
    // A reply cut off by a pause, by another voice or by a new output has ended too.
    connect(m_replyPlayer, &TtsMarkedAudioPlayer::playbackStopped, m_playback,
            &StreamedVoicePlayback::abandonVoiceReply);

    // The recovery's signal is passed on under the same name, which also sets off the clean-up
    // connected above.
    connect(m_devices, &CallDeviceRecovery::callAudioDeviceFailed, this,
            &ChatVoice::callAudioDeviceFailed);
    connect(m_devices, &CallDeviceRecovery::voiceCaptureError, this, &ChatVoice::voiceCaptureError);
    connect(m_call, &VoiceCallSession::callAudioDeviceFailed, this,
            &ChatVoice::callAudioDeviceFailed);
    connect(m_call, &VoiceCallSession::frameReceived, this, &ChatVoice::frameReceived);
    connect(m_call, &VoiceCallSession::voiceCallEnded, this, &ChatVoice::voiceCallEnded);
    connect(m_call, &VoiceCallSession::callConnectFailed, this, &ChatVoice::callConnectFailed);

    connect(m_playback, &StreamedVoicePlayback::voiceReplyStarted, this,
            &ChatVoice::voiceReplyStarted);
    connect(m_playback, &StreamedVoicePlayback::voiceReplyFinished, this,
            &ChatVoice::voiceReplyFinished);
    connect(m_playback, &StreamedVoicePlayback::voiceBubbleAnimationStarted, this,
            &ChatVoice::voiceBubbleAnimationStarted);
    connect(m_playback, &StreamedVoicePlayback::voiceBubbleAnimationStopped, this,
            &ChatVoice::voiceBubbleAnimationStopped);
    connect(m_playback, &StreamedVoicePlayback::lowVolumeHintRequested, this,
            &ChatVoice::lowVolumeHintRequested);
    connect(m_playback, &StreamedVoicePlayback::botVoiceAmplitudeChanged, this,
            &ChatVoice::botVoiceAmplitudeChanged);
    connect(m_playback, &StreamedVoicePlayback::callAudioDeviceFailed, this,
            &ChatVoice::callAudioDeviceFailed);
    // Playback emits these two when a hang-up waits for the queue; otherwise the end of the queue
    // shows as a finished voice reply.
    connect(m_playback, &StreamedVoicePlayback::ttsQueueFinished, this,
            &ChatVoice::ttsQueueFinished);
    connect(m_playback, &StreamedVoicePlayback::ttsQueueFailed, this, &ChatVoice::ttsQueueFailed);

    connect(m_replay, &VoiceReplay::voiceDownloadStarted, this, &ChatVoice::voiceDownloadStarted);
    connect(m_replay, &VoiceReplay::voiceDownloadFinished, this, &ChatVoice::voiceDownloadFinished);
    connect(m_replay, &VoiceReplay::voiceDownloadFailed, this, &ChatVoice::voiceDownloadFailed);
    connect(m_replay, &VoiceReplay::voicePlaybackFailed, this, &ChatVoice::voicePlaybackFailed);
}

void ChatVoice::onCallAudioDeviceFailed()
{
    // No more frames will come from a lost microphone, so the level is set to zero here or a meter
    // would stay at its last value.
    if (m_devices->isInputUnavailable())
        emit userVoiceAmplitudeChanged(0.0);
    // Does nothing when no reply is active, so a repeated failure signal does not finish a reply
    // twice.
    if (m_devices->isOutputUnavailable())
        m_playback->abandonVoiceReply();
}

}
