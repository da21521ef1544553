/*
 * Drives one hands-free call from dial to hang-up, with a non-empty `m_voiceSessionId` as the sole
 * mark that a call runs. `beginVoiceCall` sets that id, opens or reuses the voice socket and then
 * starts the capture; `endVoiceCall` undoes this but leaves the socket to a grace timer. Captured
 * audio enters through `sendAudioData`, is wrapped by `buildAudioFrame` together with any waiting
 * game video, and leaves as one binary message. Two single-shot timers guard the socket: one
 * limits the wait for a connection, the other closes the socket once a finished call's last
 * packets have had time to arrive.
 */
#include "chat/model/voice/VoiceCallSession.h"

#include "audio/capture/RawAudioCapture.h"
#include "audio/playback/TtsMarkedAudioPlayer.h"
#include "audio/volume/CallModeVolumeService.h"
#include "chat/model/voice/CallDeviceRecovery.h"
#include "chat/model/voice/StreamedVoicePlayback.h"
#include "chat/model/voice/VoiceCallRoom.h"
#include "commerce/CommerceService.h"
#include "core/log/Log.h"
#include "core/log/LogMaintenance.h"
#include "download/remote/TidewireConfig.h"
#include "game/BuddyPlayFileSaveHelper.h"
#include "game/BuddyPlayStatus.h"
#include "net/Envelope.h"
#include "net/NyoWebSocketClient.h"
#include "net/UserSession.h"
#include "proto/commerce_common.pb.h"
#include "proto/e_chat.pb.h"

#include <QDateTime>
#include <QTimer>
#include <QUuid>

#include <utility>

namespace lumiaro {

namespace common = nexo::qz::common;

namespace {

constexpr const char* kTag = "ChatRoomViewModel";
constexpr const char* kCommerceTag = "commerce_limit";
constexpr const char* kVideoTag = "VideoSendTrace";
constexpr int kCallSampleRate = 16000;
constexpr int kCallBitDepth = 16;
/// Muting first sends 300 ms of silence: 30 frames of 10 ms.
constexpr int kMuteSilenceFrames = 30;
// 10 ms of the call's audio: 16000 samples/s × 0.01 s = 160 samples, at 2 bytes each in one
// channel = 320 bytes. It must change along with the sample rate or bit depth above.
constexpr int kFrameBytes = 320;

}

VoiceCallSession::VoiceCallSession(VoiceCallRoom* room, RawAudioCapture* capture,
                                   TtsMarkedAudioPlayer* player, CallDeviceRecovery* devices,
                                   StreamedVoicePlayback* playback, buddy::BuddyPlayStatus& play,
                                   CallModeVolumeService& callVolume, VoiceTimings timings,
                                   QObject* parent)
    : QObject(parent)
    , m_room(room)
    , m_play(play)
    , m_callVolume(callVolume)
    , m_callCapture(capture)
    , m_replyPlayer(player)
    , m_devices(devices)
    , m_playback(playback)
    , m_timings(timings)
    , m_audioWsClient(new NyoWebSocketClient({.mainConnect = false, .logTag = "VoiceWS"}, this))
    , m_audioWsCloseTimer(new QTimer(this))
    , m_connectTimer(new QTimer(this))
{
    m_audioWsCloseTimer->setSingleShot(true);
    m_connectTimer->setSingleShot(true);
    // The connect wait is fixed here, so a bare `start()` suffices for dialling and for a lost
    // socket alike; the grace timer gets its duration when it is started.
    m_connectTimer->setInterval(m_timings.callConnect);
    connect(m_connectTimer, &QTimer::timeout, this, &VoiceCallSession::onConnectTimeout);
    connect(m_audioWsClient, &NyoWebSocketClient::connected, this, [this] {
        // The socket can also come up while no call runs, for instance during the grace period;
        // that must not count as a connected call.
        if (!inCall())
            return;
        m_callSocketUp = true;
        // An idle timer means nobody is waiting: `beginVoiceCall` found the socket up and has
        // announced the connection itself, so a second signal is held back.
        if (!m_connectTimer->isActive())
            return;
        m_connectTimer->stop();
        emit callConnected();
    });
    // A call whose socket is lost gets as long to come back as a call being dialled; after that
    // it fails once, as one that never connected, instead of listening to nobody. The attempts
    // that fail meanwhile drop sockets that never came up.
    connect(m_audioWsClient, &NyoWebSocketClient::disconnected, this, [this] {
        // `std::exchange` clears the flag as it reads it, so only the first loss starts the timer.
        // Were later failed attempts to start it too, each would push the deadline back and the
        // call might never be reported as failed.
        if (!inCall() || !std::exchange(m_callSocketUp, false))
            return;
        writeLog(LogWarning, kTag, "voiceCall: 通话中音频副连接断开，等待 %d ms 重连",
                 int(m_timings.callConnect.count()));
        m_connectTimer->start();
    });
    connect(m_audioWsCloseTimer, &QTimer::timeout, this, &VoiceCallSession::closeSocketAfterGrace);
    connect(m_audioWsClient, &NyoWebSocketClient::binaryMessageReceived, this,
            [this](const QByteArray& frame) {
                // The grace timer only decides whether the late packet is logged; the frame is
                // passed on either way.
                if (m_audioWsCloseTimer->isActive())
                    writeLog(LogInfo, kTag,
                             "audioWsGrace: 宽限期内收到下行尾包 (size=%d, remainMs=%lld)",
                             int(frame.size()),
                             static_cast<long long>(m_audioWsCloseTimer->remainingTime()));
                emit frameReceived(frame);
            });
}

void VoiceCallSession::beginVoiceCall()
{
    if (m_callCapture == nullptr || m_audioWsClient == nullptr) {
        writeLog(LogWarning, kTag, "beginVoiceCall: 音频管线未初始化");
        return;
    }
    if (inCall()) {
        writeLog(LogWarning, kTag, "beginVoiceCall: 检测到重入（已有通话 session），先结束旧通话");
        // This also starts the grace timer, which is stopped again further down, so the new call
        // can take over the old one's socket.
        endVoiceCall();
    }
    m_devices->beginCall();
    m_playback->resetStreamFormat();
    // During a call the device rebuild moves the output, not the player itself.
    m_replyPlayer->setFollowDefaultOutput(false);

    // From here on `inCall()` is true. The id has to be set before the socket is opened, because
    // the socket handlers ignore events outside a call.
    m_voiceSessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    writeLog(LogInfo, kCommerceTag, "voice_session_id 设置: %s",
             m_voiceSessionId.toUtf8().constData());
    CommerceService& commerce = m_room->commerce();
    commerce.voiceSessionId = m_voiceSessionId;
    commerce.reportAction(nexo::qz::common::CART_VOICE_CALL_START, m_voiceSessionId,
                          m_room->agentId(), {}, {});
    // Begun before the capture starts, so that the call's first frames already carry the new
    // round's request id.
    m_room->startNewRound();

    if (m_audioWsCloseTimer->isActive())
        writeLog(LogInfo, kTag,
                 "beginVoiceCall: 宽限期内重新拨号，取消延迟关闭并复用音频副连接 (connected=%d)",
                 int(m_audioWsClient->isConnected()));
    m_audioWsCloseTimer->stop();
    m_audioWsClient->open();
    // A socket kept from the previous call may be up already and then has no new connection to
    // report, so its state is asked for here. Otherwise the timer runs until the `connected`
    // handler stops it.
    m_callSocketUp = m_audioWsClient->isConnected();
    if (m_callSocketUp)
        emit callConnected();
    else
        m_connectTimer->start();

    // A missing speaker does not stop the call: the failure is noted and signalled, and the
    // microphone is still started below.
    if (!m_replyPlayer->rebuildSink()) {
        m_devices->markOutputUnavailable();
        emit callAudioDeviceFailed();
    }
    // The mute choice outlives a call, since neither beginning nor ending one resets `m_micMuted`;
    // the capture is brought in line with it before it starts.
    m_callCapture->setMuted(m_micMuted);

    // A copy, because code that runs while the capture starts may end this call or begin another.
    // Comparing it with the member afterwards keeps the steps below from switching on call state
    // for a call that is gone.
    const QString sessionId = m_voiceSessionId;
    // A capture that does not start reports `captureError`, which the device recovery passes on.
    if (m_callCapture->startCapture() && m_voiceSessionId == sessionId) {
        m_devices->setCallCaptureRunning(true);
        // Clips gathered before the call would otherwise ride out with its first audio frame.
        m_play.clearPendingVideoFrames();
        writeLog(LogInfo, kTag,
                 "beginVoiceCall: 语音通话已启动（实时流） chatId=%s agentId=%s mic_muted=%d",
                 m_room->chatRoomId().toUtf8().constData(), m_room->agentId().toUtf8().constData(),
                 int(m_micMuted));
        m_callVolume.setInCall(true);
        buddy::BuddyPlayFileSaveHelper::startPcmFile(
            buddy::BuddyPlayFileSaveHelper::speechDump(),
            remoteConfigJson("voice-call").value(QLatin1String("saveTTSAudio")).toBool(false),
            QStringLiteral("Bot TTS PCM"), QStringLiteral("tts_"));
    }
}

void VoiceCallSession::onConnectTimeout()
{
    // The socket may have come up just as the timer ran out. The call itself is not ended here;
    // that is left to whoever receives `callConnectFailed`.
    if (!inCall() || m_audioWsClient->isConnected())
        return;
    writeLog(LogWarning, kTag, "beginVoiceCall: 音频副连接 %d ms 内未连上，通话无法接通",
             int(m_timings.callConnect.count()));
    emit callConnectFailed();
}

void VoiceCallSession::endVoiceCall()
{
    // The end is reported while the id still exists, and only if there is one, so a hang-up
    // without a call reports nothing.
    CommerceService& commerce = m_room->commerce();
    if (!m_voiceSessionId.isEmpty())
        commerce.reportAction(nexo::qz::common::CART_VOICE_CALL_END, m_voiceSessionId,
                              m_room->agentId(), {}, {});
    commerce.voiceSessionId.clear();
    // Cleared before `voiceCallEnded` is emitted, so that its receivers already find `inCall()`
    // false. The disconnect handler, too, no longer takes a closing socket for a lost call.
    m_voiceSessionId.clear();
    m_callSocketUp = false;
    m_connectTimer->stop();
    m_devices->endCall();
    m_replyPlayer->setFollowDefaultOutput(true);
    writeLog(LogInfo, kCommerceTag, "voice_session_id 清空");
    m_callVolume.setInCall(false);
    emit voiceCallEnded();

    // The state above is reset in any case; only the steps that follow need the capture and the
    // socket.
    if (m_callCapture == nullptr || m_audioWsClient == nullptr) {
        writeLog(LogWarning, kTag, "endVoiceCall: 音频管线未初始化（状态已清理）");
        return;
    }
    m_play.clearPendingVideoFrames();
    m_callCapture->stopCapture();
    writeLog(LogInfo, kTag,
             "endVoiceCall: 音频副连接延迟 %d ms 后关闭（接收尾包宽限期, connected=%d）",
             int(m_timings.socketGrace.count()), int(m_audioWsClient->isConnected()));
    // Starting a running timer restarts it, so a second hang-up within the grace period begins the
    // full wait anew.
    m_audioWsCloseTimer->start(m_timings.socketGrace);
    writeLog(LogInfo, kTag, "endVoiceCall: 语音通话已停止（Call 模式）");
    triggerLogUpload(QStringLiteral("结束语音通话"));
    closeSpeechDump();
}

// The dump is opened without a format, as the stream's is not known at that time, so it has to be
// supplied here. Without a stream format that is 16000 Hz, one channel, 16 bits.
void VoiceCallSession::closeSpeechDump()
{
    // The character's speech is written as it came; without any, the call's own format.
    int sampleRate = kCallSampleRate;
    int channels = 1;
    int bitDepth = kCallBitDepth;
    if (m_playback->isStreamFormatApplied()) {
        const common::AudioParam& stream = m_playback->streamAudioParam();
        sampleRate = stream.sample_rate();
        channels = stream.channels();
        bitDepth = stream.bit_depth();
    }
    buddy::BuddyPlayFileSaveHelper::finishPcmFile(buddy::BuddyPlayFileSaveHelper::speechDump(),
                                                  sampleRate, qint16(channels), qint16(bitDepth));
}

void VoiceCallSession::closeSocketAfterGrace()
{
    // Keeps a timeout that meets a newly begun call from tearing down the socket that call is
    // using.
    if (inCall()) {
        writeLog(LogInfo, kTag, "audioWsCloseDelay: 通话已重新建立，跳过关闭");
        return;
    }
    writeLog(LogInfo, kTag, "audioWsCloseDelay: 宽限期结束，关闭音频副连接");
    m_audioWsClient->destroySocket();
}

// Muting is a sequence: silence the capture, send the silent frames, then set the flag. Unmuting
// sends nothing extra. Setting the state it already has returns early, so repeated calls do not
// send the silence again.
void VoiceCallSession::setMicMuted(bool muted)
{
    if (muted == m_micMuted)
        return;
    writeLog(LogInfo, kTag, "setMicMuted: muted=%d in_call=%d", int(muted), int(inCall()));
    if (m_callCapture == nullptr) {
        m_micMuted = muted;
        writeLog(LogWarning, kTag, "setMicMuted: 音频管线未初始化");
        return;
    }
    // The capture goes first, so that live sound does not follow the silence sent below.
    m_callCapture->setMuted(muted);
    if (muted) {
        // The server hears the user stop, rather than a frame cut off mid-word.
        const QByteArray silence(kFrameBytes, '\0');
        for (int i = 0; i < kMuteSilenceFrames; ++i)
            sendAudioData(silence);
    }
    // Set last because `sendAudioData` drops whatever comes while `m_micMuted` is true; set
    // earlier, it would swallow the 30 silent frames, 9600 bytes in all.
    m_micMuted = muted;
}

// Frames that cannot go out now are dropped, not queued: late speech would be of no use in a live
// call. A missing connection is logged at debug level only, since it can recur with each captured
// frame while the socket is down.
void VoiceCallSession::sendAudioData(const QByteArray& frame)
{
    if (m_micMuted || m_devices->holdsBackInput())
        return;
    if (frame.isEmpty()) {
        writeLog(LogWarning, kTag, "sendAudioData: audioData is empty");
        return;
    }
    if (m_audioWsClient == nullptr || !m_audioWsClient->isConnected()) {
        writeLog(LogDebug, kTag,
                 "[AudioDebug] 音频 WebSocket 未连接，无法发送音频数据 (wsClient=%p, connected=%d)",
                 static_cast<void*>(m_audioWsClient),
                 m_audioWsClient == nullptr ? -1 : int(m_audioWsClient->isConnected()));
        return;
    }
    if (m_room->chatRoomId().isEmpty()) {
        writeLog(LogWarning, kTag, "sendAudioData: chatRoomId 为空，取消发送语音帧");
        return;
    }
    // The checks above come first because building a frame takes the waiting video out of the play
    // session; a frame refused after that would lose those clips.
    const QByteArray serialized = buildAudioFrame(frame);
    if (serialized.isEmpty()) {
        writeLog(LogWarning, kTag, "请求序列化失败");
        return;
    }
    if (!m_audioWsClient->sendBinaryMessage(serialized))
        writeLog(LogWarning, kTag, "sendAudioData: WebSocket 未连接或发送失败, size=%d, reqId=%s",
                 int(serialized.size()), m_room->reqId().toUtf8().constData());
}

// Although `const`, this has a side effect: through `attachWaitingVideo` it empties the play
// session's queue of clips. Call it once per frame that is really to be sent.
QByteArray VoiceCallSession::buildAudioFrame(const QByteArray& pcm) const
{
    nexo::qz::e_chat_server::SendMessageReq request;
    *request.mutable_user_info() = UserSession::instance().userInfo();
    request.set_agent_id(m_room->agentId().toStdString());
    if (const QString reqId = m_room->reqId(); !reqId.isEmpty())
        request.set_req_id(reqId.toStdString());
    request.set_chat_mode(common::CHAT_MODE_VOICE_CALL);

    common::MsgInfo& info = *request.mutable_msg_info();
    info.set_chat_room_id(m_room->chatRoomId().toStdString());
    info.set_sender_id(request.user_info().user_id());
    info.set_msg_time(QDateTime::currentMSecsSinceEpoch());
    info.set_chat_mode(common::CHAT_MODE_VOICE_CALL);
    common::MsgElement& element = *info.mutable_msg_detail()->add_msg_elements();
    element.set_msg_type(common::MSG_TYPE_AUDIO_STREAM);
    common::AudioStreamContent& audio = *element.mutable_audio();
    // The length is passed explicitly because PCM is full of zero bytes, at which a plain C string
    // would end.
    audio.set_audio_content(pcm.constData(), size_t(pcm.size()));
    common::AudioParam& parameter = *audio.mutable_audio_param();
    parameter.set_format(common::AudioParam::AUDIO_FORMAT_PCM);
    parameter.set_sample_rate(kCallSampleRate);
    parameter.set_speaking_rate(1.0);
    parameter.set_pitch(1.0);
    parameter.set_volume(1.0);
    parameter.set_bit_depth(kCallBitDepth);
    parameter.set_channels(1);

    attachWaitingVideo(info);
    m_room->fillSendContext(request);
    // Written after `fillSendContext`, so the id of this call stands whatever the room has filled
    // in.
    request.set_voice_session_id(m_voiceSessionId.toStdString());
    return serializeChatStreamRequest(request);
}

// Taking the chunks removes them from the play session, so a clip travels with one audio frame and
// the next frame finds the queue empty. Chunks keep their order, one payload item each.
void VoiceCallSession::attachWaitingVideo(common::MsgInfo& info) const
{
    std::vector<buddy::SpeechVideoChunk> chunks = m_play.takePendingVideoFrames();
    if (chunks.empty())
        return;
    const QByteArray reqId = m_room->reqId().toUtf8();
    const std::size_t total = chunks.size();
    QList<QByteArray> h264;
    QByteArray lastJpeg;
    qint64 lastCaptureMs = 0;
    for (std::size_t k = 0; k < total; ++k) {
        const buddy::SpeechVideoChunk& chunk = chunks[k];
        common::PayloadDataItem& item = *info.add_payload();
        item.set_payload_type(common::PAYLOAD_DATA_TYPE_VIDEO);
        common::PayloadVideoData& video = *item.mutable_video();
        video.set_video_type(common::VIDEO_TYPE_H264);
        video.set_data(chunk.h264.constData(), std::size_t(chunk.h264.size()));
        // The still image is optional for a chunk; the last one present is also kept for the saved
        // copy.
        if (!chunk.jpeg.isEmpty()) {
            common::PayloadImageData& frame = *video.mutable_video_frames();
            frame.set_image_type(common::PAYLOAD_IMAGE_TYPE_JPG);
            frame.set_image_data(chunk.jpeg.constData(), std::size_t(chunk.jpeg.size()));
            writeLog(LogInfo, kVideoTag,
                     "[reqId=%s] 高清 JPG 已附加到第 %zu/%zu 帧 (jpgBytes=%d, wallclock_ms=%lld)",
                     reqId.constData(), k + 1, total, int(chunk.jpeg.size()),
                     static_cast<long long>(chunk.wallTimeMs));
            lastJpeg = chunk.jpeg;
        }
        // A chunk that neither begins nor ends a clip leaves the event field unset.
        if (chunk.event == buddy::SpeechVideoChunk::Begin)
            video.set_event(common::VIDEO_EVENT_BEGIN);
        else if (chunk.event == buddy::SpeechVideoChunk::End)
            video.set_event(common::VIDEO_EVENT_END);
        h264 << chunk.h264;
        // Zero means no capture time, so the last known one is kept: times of 500, 540 and 0 give
        // 540.
        if (chunk.captureTimeMs != 0)
            lastCaptureMs = chunk.captureTimeMs;
    }
    const qint64 sessionStart = m_play.sessionStartTimeMs();
    // The payload is dated by its first chunk: wall times of 1000, 1040 and 1080 give a
    // `payload_time` of "1000". `front()` relies on the early return for an empty list.
    const qint64 payloadTime = chunks.front().wallTimeMs;
    auto& ext = *info.mutable_ext_info();
    // A time of zero is unknown, and its key is left out rather than sent as "0".
    if (sessionStart != 0)
        ext["session_start_time"] = std::to_string(sessionStart);
    if (payloadTime != 0)
        ext["payload_time"] = std::to_string(payloadTime);
    writeLog(LogInfo, kVideoTag,
             "[reqId=%s] 附加视频 payload: total=%zu session_start_time=%lld payload_time=%lld",
             reqId.constData(), total, static_cast<long long>(sessionStart),
             static_cast<long long>(payloadTime));
    buddy::BuddyPlayFileSaveHelper::saveVideoUplink(std::move(h264), m_room->reqId(), total,
                                                    lastJpeg, lastCaptureMs);
}

}
