/*
 * Plays the character's speech on two paths and keeps the streamed part in the message rows.
 * Streamed packets pass a format check, are added to their message, measured for loudness, and
 * then go to the shared player and the mouth service. Speech files wait in a queue, are downloaded
 * one at a time and play through a separate media player with a gap after each. Both paths take
 * their volume from one routine that follows the call mode, and both report through the same
 * started and finished signals. A streamed message stays open until a finish event, a packet of
 * another message or the end of playback closes it.
 */
#include "chat/model/voice/StreamedVoicePlayback.h"

#include "audio/mouth/IMouthSubstituteService.h"
#include "audio/playback/FollowDefaultOutput.h"
#include "audio/playback/TtsMarkedAudioPlayer.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/model/voice/CallDeviceRecovery.h"
#include "chat/model/voice/VoiceAudioLru.h"
#include "chat/model/voice/VoiceMessageRows.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "game/BuddyPlayFileSaveHelper.h"
#include "net/NetworkAccess.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace lumiaro {

namespace common = nexo::qz::common;

namespace {

constexpr const char* kTag = "ChatRoomViewModel";
// On the scale from 0 to 100: a global volume of 9 brings the hint, 10 does not.
constexpr int kLowVolumeThreshold = 10;
// Loudness at or below this reads as level 0, at or above the ceiling as level 1, with a
// logarithmic scale between.
constexpr double kLevelFloor = 0.001;
constexpr double kLevelCeiling = 0.5;
// Share of the old level kept with each packet; the rest comes from the new one.
constexpr double kLevelKeep = 0.7;
// Rate told to the mouth service when a packet does not describe its own.
constexpr int kMouthDefaultRate = 24000;

const char* yesNo(bool value)
{
    return value ? "YES" : "NO";
}

// Makes a copy that outlives the protobuf message. The explicit size keeps zero bytes inside the
// audio.
QByteArray bytesOf(const std::string& text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

/// Rounded to the nearest millisecond, at least one second.
int durationMs(qint64 bytes, const common::AudioParam& parameter)
{
    // For 16 bits, one channel and 24000 Hz this is 48000 bytes a second: 72000 bytes give 1500
    // ms, while 24000 bytes give 500 and are raised to 1000.
    const qint64 perSecond =
        qint64(parameter.bit_depth() / 8) * parameter.channels() * parameter.sample_rate();
    // An empty or incomplete parameter would divide by zero below; 0 tells the caller that the
    // length is unknown.
    if (perSecond <= 0)
        return 0;
    return int(std::max<qint64>(1000, (bytes * 1000 + perSecond / 2) / perSecond));
}

}

StreamedVoicePlayback::StreamedVoicePlayback(TtsMarkedAudioPlayer* player, VoiceMessageRows* rows,
                                             VoiceAudioLru* lru, CallDeviceRecovery* devices,
                                             CallModeVolumeService& callVolume,
                                             GlobalVolumeService& globalVolume,
                                             std::function<bool()> inCall,
                                             std::function<bool(const QString&)> isFloatRound,
                                             VoiceTimings timings, QObject* parent)
    : QObject(parent)
    , m_player(player)
    , m_rows(rows)
    , m_lru(lru)
    , m_devices(devices)
    , m_callVolume(callVolume)
    , m_globalVolume(globalVolume)
    , m_inCall(std::move(inCall))
    , m_isFloatRound(std::move(isFloatRound))
    , m_timings(timings)
    , m_ttsGap(new QTimer(this))
{
    // Fires once for each finished file; finishTtsItem starts it again.
    m_ttsGap->setSingleShot(true);
    m_ttsGap->setInterval(m_timings.ttsGap);
    connect(m_ttsGap, &QTimer::timeout, this, &StreamedVoicePlayback::playNextTtsUrl);

    connect(m_player, &RawAudioPlayer::stateChanged, this,
            &StreamedVoicePlayback::onPlayerStateChanged);
    connect(m_player, &RawAudioPlayer::playbackFinished, this,
            &StreamedVoicePlayback::onPlaybackFinished);
    connect(m_player, &TtsMarkedAudioPlayer::playingElementChanged, this,
            &StreamedVoicePlayback::onPlayingElementChanged);

    auto& global = m_globalVolume;
    auto& call = m_callVolume;
    // The switches apply in either mode, while a changed volume value counts just in the mode it
    // belongs to. The other value is picked up when the call mode changes.
    connect(&global, &GlobalVolumeService::enabledChanged, this, [this](bool enabled) {
        writeLog(LogInfo, kTag, "[AudioDebug] 全局音量开关变更: enabled=%d", int(enabled));
        applyPlaybackVolume();
    });
    connect(&global, &GlobalVolumeService::volumeChanged, this, [this] {
        if (!inCallMode())
            applyPlaybackVolume();
    });
    connect(&call, &CallModeVolumeService::enabledChanged, this, [this](bool enabled) {
        writeLog(LogInfo, kTag, "[AudioDebug] 通话期音量开关变更: enabled=%d", int(enabled));
        applyPlaybackVolume();
    });
    connect(&call, &CallModeVolumeService::volumeChanged, this, [this] {
        if (inCallMode())
            applyPlaybackVolume();
    });
    connect(&call, &CallModeVolumeService::callModeChanged, this, [this](bool inCall) {
        writeLog(LogInfo, kTag, "[AudioDebug] 通话状态切换: in_call=%d（音量路由随切）",
                 int(inCall));
        applyPlaybackVolume();
    });
}

bool StreamedVoicePlayback::inCallMode() const
{
    return m_callVolume.isInCall();
}

void StreamedVoicePlayback::handleAudioStream(const common::MsgInfo& info, int msgEvent,
                                              const QString& reqId)
{
    const common::MsgElement& element = info.msg_detail().stream_msg_element();
    if (!element.has_audio()) {
        writeLog(LogWarning, kTag, "[AudioDebug] handleAudioStream: 无音频数据");
        return;
    }
    const common::AudioStreamContent& audio = element.audio();
    if (!ensureStreamFormat(audio))
        return;

    const QByteArray bytes = bytesOf(audio.audio_content());
    // A reply may end with a packet that holds no audio. It plays nothing, but it still has to
    // close the open message, or its length would not be set.
    if (bytes.isEmpty()) {
        writeLog(LogInfo, kTag, "[AudioDebug] handleAudioStream 音频内容为空 (msgEvent=%d)",
                 msgEvent);
        if (msgEvent == common::MSG_EVENT_REPLY_FINISH && m_streamingElementId > 0)
            writeStreamedAudioToMessage(std::exchange(m_streamingElementId, 0), true);
        return;
    }

    const qint64 id = element.element_msg_id();
    // Kept before the settings for playing are looked at, so a reply that is not heard now still
    // has its audio in the row.
    keepStreamedAudio(id, bytes, msgEvent);
    updateBotVoiceLevel(bytes, reqId);
    buddy::BuddyPlayFileSaveHelper::writePcm(buddy::BuddyPlayFileSaveHelper::speechDump(), bytes);
    // The settings that silence the character keep it out of the game too; a lost speaker
    // does not.
    if (!m_devices->isOutputUnavailable() && !playStreamedAudio(audio, id))
        return;
    feedMouthService(audio);
}

void StreamedVoicePlayback::feedMouthService(const common::AudioStreamContent& audio)
{
    if (m_mouthService == nullptr || !m_mouthService->isMouthEnabled())
        return;
    const common::AudioParam& parameter = audio.audio_param();
    const bool described = audio.has_audio_param();
    // Missing and zero values both fall back, so the service gets a rate and a channel count of at
    // least 1.
    const int rate =
        described && parameter.sample_rate() >= 1 ? parameter.sample_rate() : kMouthDefaultRate;
    const int channels = described && parameter.channels() >= 1 ? parameter.channels() : 1;
    m_mouthService->feedBotTts(bytesOf(audio.audio_content()), rate, channels);
}

// The result tells whether the packet may be handled further, not whether the player took the
// format.
bool StreamedVoicePlayback::ensureStreamFormat(const common::AudioStreamContent& audio)
{
    const bool firstFormat = audio.has_audio_param() && !m_streamFormatApplied;
    // No format is known yet and this packet brings none: let it through and leave the player as
    // it is.
    if (!firstFormat && !m_streamFormatApplied)
        return true;
    const common::AudioParam& parameter = firstFormat ? audio.audio_param() : m_streamAudioParam;
    if (m_devices->isOutputUnavailable()) {
        // Without a speaker the format is still remembered, because the message length and the
        // loudness are computed from it.
        if (firstFormat) {
            m_streamAudioParam = parameter;
            m_streamFormatApplied = true;
        }
        return true;
    }
    // A player that still waits for its first output holds the stream's earlier packets back:
    // giving it the format again would drop them. Otherwise the format goes to the player again,
    // since a replay or a pause may have given it another one or stopped it; the same format on
    // an open output costs nothing.
    if (!firstFormat && m_playerHasStreamFormat && m_player->isWaitingForInitialOutput())
        return true;
    const auto format = RawAudioPlayer::makeFormat(parameter.sample_rate(), parameter.channels(),
                                                   parameter.bit_depth());
    if (!m_player->setAudioParams(format)) {
        m_playerHasStreamFormat = false;
        writeLog(LogWarning, kTag, "[AudioDebug] handleAudioStream: setAudioParams 失败!");
        // During a call a refused format means that the speaker is lost, unless an output change
        // is pending or a rebuild is running; those will open the output anew.
        if (m_inCall() && !m_devices->isOutputChangePending() && !m_devices->isRebuilding()) {
            m_devices->markOutputUnavailable();
            emit callAudioDeviceFailed();
        }
        // Only a stream whose format never took is dropped; later packets still belong to their
        // messages.
        return !firstFormat;
    }
    m_playerHasStreamFormat = true;
    if (firstFormat) {
        // Stored after the player accepted it, so after a failure the next packet with parameters
        // is tried as the first again.
        m_streamAudioParam = parameter;
        m_streamFormatApplied = true;
        writeLog(LogInfo, kTag, "[AudioDebug] handleAudioStream: 设置音频参数成功");
    }
    return true;
}

void StreamedVoicePlayback::keepStreamedAudio(qint64 id, const QByteArray& bytes, int msgEvent)
{
    // A packet for another message closes the one before it, even without a finish event. If
    // message 7 streams and a packet for 8 arrives, 7 is written as finished and then 8 is opened.
    if (id > 0 && m_streamingElementId > 0 && m_streamingElementId != id)
        writeStreamedAudioToMessage(m_streamingElementId, true);
    m_streamingElementId = id;
    if (id <= 0)
        return; // played, but kept nowhere
    // Creates the buffer with the message's first packet; the finishing write removes it.
    m_streamAudioByElement[id].append(bytes);
    if (msgEvent == common::MSG_EVENT_REPLY_FINISH) {
        writeStreamedAudioToMessage(id, true);
        m_streamingElementId = 0;
    } else {
        // Written after each packet too, so the row holds what has arrived so far while the reply
        // is still running.
        writeStreamedAudioToMessage(id, false);
    }
}

// False means that the settings silence the character, and the caller then leaves out the mouth
// service. A failed write returns true, so the mouth still moves.
bool StreamedVoicePlayback::playStreamedAudio(const common::AudioStreamContent& audio, qint64 id)
{
    // Comes before the check of the settings, since a muted speaker is one of the cases the hint
    // is for.
    maybeShowLowVolumeHint();
    // In a call its own switch decides alone. Outside one, both the speaker and the automatic
    // playing of speech must be on.
    const bool play = inCallMode() ? m_callVolume.isEnabled()
                                   : UserConfig::isSpeakerEnabled() && UserConfig::isAutoPlayTts();
    const int requested = int(audio.audio_content().size());
    if (!play) {
        writeLog(
            LogInfo, kTag,
            "[AudioDebug] handleAudioStream 扬声器已关闭或 TTS 自动播放已关，跳过播放与嘴替送流 "
            "%d bytes",
            requested);
        return false;
    }
    // Set before the player gets data, because onPlayerStateChanged passes it on as soon as the
    // player turns active.
    m_voiceReplyStreaming = true;
    applyPlaybackVolume();
    const qint64 written = m_player->playPcmForElement(bytesOf(audio.audio_content()), id);
    // The bytes are lost for the speaker only; keepStreamedAudio has already put them in the
    // message.
    if (written < 0) {
        writeLog(LogWarning, kTag,
                 "[AudioDebug] handleAudioStream: playPCMData 失败，丢弃 %d bytes (text=%s)",
                 requested, audio.text().c_str());
        return true;
    }
    writeLog(LogDebug, kTag,
             "[AudioDebug] handleAudioStream本次写入 %lld bytes（请求 %d bytes，paramsSet=%s, "
             "text=%s）",
             static_cast<long long>(written), requested, yesNo(m_streamFormatApplied),
             audio.text().c_str());
    return true;
}

void StreamedVoicePlayback::writeStreamedAudioToMessage(qint64 id, bool finished)
{
    if (id <= 0 || m_rows == nullptr)
        return;
    const auto kept = m_streamAudioByElement.constFind(id);
    // Nothing is buffered when the message was already closed, so a second finishing call does no
    // harm.
    if (kept == m_streamAudioByElement.cend())
        return;
    // A reference into the map, to be used before the entry is removed at the end.
    const QByteArray& all = *kept;
    int duration = 0;
    const bool written = m_rows->edit(id, [&](ChatMessage& message) {
        // The row grows by what arrived since it was last written; it is copied whole only
        // when it missed earlier packets.
        const qsizetype has = message.voiceAudio.size();
        // Appending requires that the row still has as many bytes as were last written. With 4000
        // in the row, 4000 noted and 6000 collected, 2000 are added; if the row was emptied
        // meanwhile, all 6000 are copied.
        if (has <= all.size() && has == m_bytesInRow.value(id, 0))
            message.voiceAudio.append(all.constData() + has, all.size() - has);
        else
            message.voiceAudio = QByteArray(all.constData(), all.size());
        m_bytesInRow.insert(id, all.size());
        *message.voice.mutable_tts_param() = m_streamAudioParam;
        message.hasVoice = true;
        // A message with a speech file keeps the length it has; otherwise the length is worked out
        // once, when the audio is complete.
        if (finished && message.voice.tts_url().empty()) {
            const int ms = durationMs(message.voiceAudio.size(), m_streamAudioParam);
            if (ms > 0)
                message.voice.set_duration(ms);
        }
        duration = message.voice.duration();
    });
    if (written) {
        // The log shows whole seconds, at least 1, or -1 when the message has no length.
        writeLog(LogInfo, kTag,
                 "[AudioDebug] 语音音频已写入消息: element_msg_id=%lld, bytes=%d, dur=%ds, "
                 "erase=%s",
                 static_cast<long long>(id), int(all.size()),
                 duration <= 0 ? -1 : std::max(1, (duration + 500) / 1000), yesNo(finished));
        // Only audio that is complete and in a row is counted as used.
        if (finished && m_lru != nullptr)
            m_lru->touch(id);
    }
    // Dropped even when the row was not found, or the buffer of a deleted message would stay in
    // memory.
    if (finished) {
        m_streamAudioByElement.remove(id);
        m_bytesInRow.remove(id);
    }
}

void StreamedVoicePlayback::playTtsUrl(const QString& url)
{
    if (url.isEmpty()) {
        writeLog(LogWarning, kTag, "playTtsUrl: url 为空");
        return;
    }
    writeLog(LogInfo, kTag, "playTtsUrl: 添加到队列: %s", url.toUtf8().constData());
    m_ttsQueue.append(url);
    // While a file is busy the entry just waits: the end of that file starts the gap, and the
    // gap's timeout takes the next one.
    if (!m_ttsBusy)
        playNextTtsUrl();
}

void StreamedVoicePlayback::ensureTtsPlayer()
{
    // The media player and its output are made with the first file, so a room without speech files
    // opens neither.
    if (m_ttsPlayer != nullptr)
        return;
    m_ttsPlayer = new QMediaPlayer(this);
    m_ttsOutput = new QAudioOutput(this);
    followDefaultOutput(m_ttsOutput);
    m_ttsPlayer->setAudioOutput(m_ttsOutput);
    connect(m_ttsPlayer, &QMediaPlayer::playbackStateChanged, this,
            &StreamedVoicePlayback::onTtsStateChanged);
    connect(m_ttsPlayer, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& text) {
                writeLog(LogWarning, kTag, "playTtsUrl: 播放器错误: %s", text.toUtf8().constData());
                onTtsError();
                // A file the player cannot open never plays, so no stop follows its error: its
                // turn ends here, or the queue would wait for it for good.
                if (m_ttsBusy && m_ttsPlayer->playbackState() == QMediaPlayer::StoppedState)
                    finishTtsItem();
            });
}

void StreamedVoicePlayback::playNextTtsUrl()
{
    // Reached one gap after the last file: A, gap, B, gap, then this. The whole queue thus ends
    // with one signal, although each file announced its own start.
    if (m_ttsQueue.isEmpty()) {
        writeLog(LogInfo, kTag, "playTtsUrl: 队列播放完成");
        // A waiting hang-up gets its own signal in place of the finished reply.
        if (m_energyHangupPending && m_energyHangupPending())
            emit ttsQueueFinished();
        else
            emit voiceReplyFinished();
        return;
    }
    ensureTtsPlayer();
    // Set before the download starts, so a file queued meanwhile waits its turn.
    m_ttsBusy = true;
    // A file queued during the gap starts at once; the gap's own turn would run the queue a
    // second time beside it.
    m_ttsGap->stop();
    const QString url = m_ttsQueue.takeFirst();
    // The number tells a late download answer whether its file is still the current one;
    // dropTtsQueue raises it to disown the running download.
    const quint64 item = ++m_ttsItem;
    writeLog(LogInfo, kTag, "playTtsUrl: 正在播放: %s", url.toUtf8().constData());
    // Fetched by the program's own network stack, which trusts what the services name and
    // follows only safe redirects; the media player then plays the bytes.
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = sharedNetworkAccessManager(this)->get(request);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, item] {
        if (item != m_ttsItem)
            return;
        if (reply->error() != QNetworkReply::NoError) {
            writeLog(LogWarning, kTag, "playTtsUrl: 下载失败: %s, error=%d",
                     url.toUtf8().constData(), int(reply->error()));
            // A failed download does not involve the media player, so no stop will follow and the
            // turn is ended by hand.
            onTtsError();
            finishTtsItem();
            return;
        }
        // The media player reads from this buffer while it plays, so the buffer must live on after
        // this handler; the player owns it.
        auto* file = new QBuffer(m_ttsPlayer);
        file->setData(reply->readAll());
        file->open(QIODevice::ReadOnly);
        // The old buffer is still the player's source until the next call replaces it, so it is
        // deleted later and not at once.
        if (m_ttsFile != nullptr)
            m_ttsFile->deleteLater();
        m_ttsFile = file;
        // The address goes along as a hint to the kind of file, since the buffer has no name.
        m_ttsPlayer->setSourceDevice(file, QUrl(url));
        // The output may have been made since the volume last changed, so it is set before the
        // sound starts.
        applyPlaybackVolume();
        m_ttsPlayer->play();
        emit voiceReplyStarted(true);
    });
}

void StreamedVoicePlayback::dropTtsQueue()
{
    if (!m_ttsBusy && m_ttsQueue.isEmpty())
        return;
    // The running file is counted too: two waiting and one playing are logged as 3.
    writeLog(LogInfo, kTag, "playTtsUrl: 丢弃排队的语音 %d 条", int(m_ttsQueue.size() + m_ttsBusy));
    m_ttsQueue.clear();
    if (!m_ttsBusy)
        return; // in the gap after a file: its turn finds the queue empty and ends it
    // Raised before the stop, so the answer of a download still running is ignored. The media
    // player exists here, as a busy queue has made it.
    ++m_ttsItem;
    m_ttsPlayer->stop();
    // If the file was playing, the stop has already ended its turn through onTtsStateChanged. If
    // it was still downloading, the player was stopped all along and reports no change, so the
    // turn ends here.
    if (m_ttsBusy)
        finishTtsItem();
}

// Starts the gap even after the last file; its timeout is what notices the empty queue.
void StreamedVoicePlayback::finishTtsItem()
{
    m_ttsBusy = false;
    m_ttsGap->start();
}

void StreamedVoicePlayback::onTtsStateChanged(QMediaPlayer::PlaybackState state)
{
    // The busy check keeps a file from ending twice when a stop follows an error that already
    // ended its turn.
    if (state == QMediaPlayer::StoppedState && m_ttsBusy)
        finishTtsItem();
}

void StreamedVoicePlayback::onTtsError()
{
    // Without a hang-up waiting, the queue moves on when the player reports that it stopped.
    if (!m_energyHangupPending || !m_energyHangupPending())
        return;
    emit ttsQueueFailed();
}

void StreamedVoicePlayback::applyPlaybackVolume()
{
    // Stays 0 when the switch of the current mode is off. In a call with volume 80 the result is
    // 0.8, whatever the global volume says.
    double volume = 0.0;
    if (inCallMode()) {
        const auto& call = m_callVolume;
        volume = call.isEnabled() ? call.volume() / 100.0 : 0.0;
    } else if (UserConfig::isSpeakerEnabled()) {
        volume = m_globalVolume.volume() / 100.0;
    }
    const double clamped = std::clamp(volume, 0.0, 1.0);
    // qFuzzyCompare is unreliable near zero, hence the 1 added to both sides; an unchanged volume
    // is not set again.
    if (!qFuzzyCompare(1.0 + clamped, 1.0 + m_player->volume()))
        m_player->setVolume(clamped);
    if (m_ttsOutput != nullptr)
        m_ttsOutput->setVolume(float(volume));
}

void StreamedVoicePlayback::maybeShowLowVolumeHint()
{
    if (inCallMode())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Zero means that no hint has been shown yet, so the first one does not wait for the interval.
    if (m_lastLowVolumeHintMs != 0
        && now - m_lastLowVolumeHintMs < m_timings.lowVolumeHintInterval.count())
        return;
    const bool speaker = UserConfig::isSpeakerEnabled();
    if (speaker && m_globalVolume.volume() >= kLowVolumeThreshold)
        return;
    const QString text =
        speaker ? QStringLiteral(
                      "检测到应用音量设置过低，可能听不清角色声音，建议调整应用音量不低于50%")
                : QStringLiteral(
                      "检测到应用处于静音状态，可能听不清角色声音，建议调整应用音量不低于50%");
    // Noted when a hint is really shown, so checks that find the volume high enough do not delay a
    // later one.
    m_lastLowVolumeHintMs = now;
    emit lowVolumeHintRequested(text);
}

void StreamedVoicePlayback::updateBotVoiceLevel(const QByteArray& pcm, const QString& reqId)
{
    // Samples of two bytes; an odd last byte is left out.
    const qsizetype count = pcm.size() / 2;
    // The loop reads 16-bit samples, so another depth would give a meaningless level and leaves
    // the old one standing.
    if (m_streamAudioParam.bit_depth() != 16 || count == 0)
        return;
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    double sum = 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        const double value = samples[i] / 32768.0;
        sum += value * value;
    }
    const double rms = std::sqrt(sum / double(count));
    // The floor is checked first, as the logarithm of silence is not finite. A loudness of 0.05
    // gives (-1.30 + 3) / (-0.30 + 3), about 0.63.
    const double level =
        rms <= kLevelFloor ? 0.0
                           : std::clamp((std::log10(rms) - std::log10(kLevelFloor))
                                            / (std::log10(kLevelCeiling) - std::log10(kLevelFloor)),
                                        0.0, 1.0);
    // Smooths jumps: from 0, three packets at level 1 give 0.3, 0.51 and 0.657.
    m_botVoiceLevel = kLevelKeep * m_botVoiceLevel + (1.0 - kLevelKeep) * level;
    // The level is updated for every measured packet, but shown just for rounds that came from the
    // float ball.
    if (m_isFloatRound && m_isFloatRound(reqId))
        emit botVoiceAmplitudeChanged(m_botVoiceLevel);
}

void StreamedVoicePlayback::stopVoiceBubbleAnimation()
{
    // The id is cleared before receivers run, so a stop asked for from inside one of them finds
    // nothing left to stop.
    if (m_animatedElementId > 0)
        emit voiceBubbleAnimationStopped(std::exchange(m_animatedElementId, 0));
}

// Ends the reply for listeners but leaves the open message alone, so packets that still arrive go
// on being added to it.
void StreamedVoicePlayback::abandonVoiceReply()
{
    if (!m_voiceReplyActive)
        return;
    // Cleared before the signal, so a receiver that stops the player again does not cause a second
    // one.
    m_voiceReplyActive = false;
    emit voiceReplyFinished();
}

void StreamedVoicePlayback::onPlayerStateChanged(QAudio::State state)
{
    // A player that runs out of data and turns active again within the same reply does not
    // announce another start.
    if (state != QAudio::ActiveState || m_voiceReplyActive)
        return;
    m_voiceReplyActive = true;
    writeLog(LogInfo, kTag,
             "[AudioDebug] RawAudioPlayer::ActiveState → voiceReplyStarted (isStreaming=%d)",
             int(m_voiceReplyStreaming));
    emit voiceReplyStarted(m_voiceReplyStreaming);
}

void StreamedVoicePlayback::onPlaybackFinished()
{
    m_voiceReplyActive = false;
    // Playback can end before a finish event has arrived; the message is then closed with what was
    // collected.
    if (m_streamingElementId > 0)
        writeStreamedAudioToMessage(std::exchange(m_streamingElementId, 0), true);
    // The row is complete and the bubble is still by the time listeners hear that the reply has
    // finished.
    stopVoiceBubbleAnimation();
    writeLog(LogInfo, kTag, "[AudioDebug] RawAudioPlayer::playbackFinished → voiceReplyFinished");
    emit voiceReplyFinished();
}

void StreamedVoicePlayback::onPlayingElementChanged(qlonglong id)
{
    // Zero or less means that the audio now playing belongs to no message.
    if (id <= 0) {
        stopVoiceBubbleAnimation();
        return;
    }
    if (id == m_animatedElementId)
        return;
    // Starts and stops stay paired: going from message 7 to 8 emits a stop for 7 and then a start
    // for 8.
    if (m_animatedElementId > 0)
        emit voiceBubbleAnimationStopped(m_animatedElementId);
    m_animatedElementId = id;
    emit voiceBubbleAnimationStarted(id);
}

}
