/*
 * Finds the audio for a clicked voice bubble and plays it, going to the network only when the row
 * holds none. A fetched message yields an address, the address a download, and the download fills
 * the row through `VoiceMessageRows::edit` before it is played. `m_downloadingVoice` is shared by
 * the fetch and the download and lets one of them run per element at a time, so the fetch must
 * release its id before the download begins. A small WAV parser separates samples from header, so
 * that downloaded files play in their own format.
 */
#include "chat/model/voice/VoiceReplay.h"

#include "audio/playback/TtsMarkedAudioPlayer.h"
#include "chat/model/voice/StreamedVoicePlayback.h"
#include "chat/model/voice/VoiceAudioLru.h"
#include "chat/model/voice/VoiceMessageRows.h"
#include "core/log/Log.h"
#include "net/NetworkAccess.h"
#include "net/NyoPbRequest.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QtEndian>

#include <cstring>

namespace lumiaro {

namespace common = nexo::qz::common;

namespace {

constexpr const char* kTag = "ChatRoomViewModel";
const char* const kPlaybackFailedText = "播放语音消息失败，请稍后再试";
// The format tag for uncompressed integer samples in a WAV `fmt ` chunk; files with another tag
// are not parsed.
constexpr quint16 kWavPcm = 1;

// Protobuf numbers that were never set read as 0, so one missing field makes the whole format
// unusable.
bool hasUsableFormat(const common::AudioParam& parameter)
{
    return parameter.sample_rate() > 0 && parameter.channels() > 0 && parameter.bit_depth() > 0;
}

quint32 le32(const char* at)
{
    return qFromLittleEndian<quint32>(at);
}

quint16 le16(const char* at)
{
    return qFromLittleEndian<quint16>(at);
}

}

// Walks the RIFF chunks until `data` turns up, skipping those it does not know. In a plain file
// `fmt ` starts at 12 and holds 16 bytes, so the next chunk is at 12 + 8 + 16 = 36 and the samples
// begin at 44.
std::optional<WavPcm> parseWavPcm(const QByteArray& file)
{
    constexpr qsizetype kRiffHeader = 12;
    constexpr qsizetype kChunkHeader = 8;
    constexpr qsizetype kFmtSize = 16;
    if (file.size() < kRiffHeader || std::memcmp(file.constData(), "RIFF", 4) != 0
        || std::memcmp(file.constData() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    WavPcm wav;
    bool haveFormat = false;
    qsizetype at = kRiffHeader;
    while (at + kChunkHeader <= file.size()) {
        const char* chunk = file.constData() + at;
        const qsizetype size = le32(chunk + 4);
        const qsizetype body = at + kChunkHeader;
        // The stated size is not relied on for reading: if `data` begins at 44 in a file of 100
        // bytes and claims 200, 56 are available. The loop condition keeps `body` within the file,
        // so this never goes below zero.
        const qsizetype available = std::min<qsizetype>(size, file.size() - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= kFmtSize) {
            // Offsets count from the chunk's start, with its 8-byte header: tag at 8, channels at
            // 10, sample rate at 12, bits per sample at 22. The size check above keeps these reads
            // inside the file.
            if (le16(chunk + 8) != kWavPcm)
                return std::nullopt;
            wav.channels = le16(chunk + 10);
            wav.sampleRate = int(le32(chunk + 12));
            wav.bitDepth = le16(chunk + 22);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Samples that come before their format cannot be interpreted, so such a file counts
            // as no PCM WAV.
            if (!haveFormat)
                return std::nullopt;
            wav.pcm = file.mid(body, available); // a file cut short keeps what it has
            return wav;
        }
        // RIFF pads chunks of odd length with one byte: a size of 5 moves on by 6. Without this
        // the next header would be read one byte off.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

VoiceReplay::VoiceReplay(TtsMarkedAudioPlayer* player, StreamedVoicePlayback* playback,
                         VoiceMessageRows* rows, VoiceAudioLru* lru, NyoPbRequest* request,
                         std::function<QString()> chatRoomId, std::function<bool()> inCall,
                         QObject* parent)
    : QObject(parent)
    , m_player(player)
    , m_playback(playback)
    , m_rows(rows)
    , m_lru(lru)
    , m_request(request)
    , m_chatRoomId(std::move(chatRoomId))
    , m_inCall(std::move(inCall))
{
}

// Tries the sources from cheapest to dearest: audio in the row, then its address, then a request
// to the server. The result tells which way was taken, not whether sound came out; later failures
// arrive as signals.
VoiceReplay::Toggle VoiceReplay::toggleVoicePlayback(qint64 id, bool inCallMode)
{
    if (inCallMode)
        return Toggle::RefusedInCall;
    // A click stops the bubble only if it is the one being played, or if its audio is queued and
    // the output has yet to begin. A click on another bubble falls through, and `playVoiceMessage`
    // stops the old one.
    if (id == m_playback->animatedElementId()
        && (m_player->isPlaying()
            || (m_player->isWaitingForInitialOutput() && m_player->pendingBytes() > 0))) {
        writeLog(LogInfo, kTag, "toggleVoicePlayback: 暂停 element_msg_id=%lld",
                 static_cast<long long>(id));
        // The position is not kept here; the next click hands the row's whole audio to the player
        // again.
        m_player->stop();
        return Toggle::Paused;
    }
    const auto message = m_rows->message(id);
    if (!message)
        return Toggle::NoSuchMessage;
    if (!message->voiceAudio.isEmpty()) {
        playVoiceMessage(*message);
        return Toggle::Played;
    }
    if (!message->voice.tts_url().empty()) {
        downloadAndPlayVoice(id, QString::fromStdString(message->voice.tts_url()));
        return Toggle::Downloading;
    }
    writeLog(
        LogInfo, kTag,
        "toggleVoicePlayback: 无缓存音频且无 tts_url，尝试通过 getMsgList 获取 element_msg_id=%lld",
        static_cast<long long>(id));
    fetchAndPlayVoice(id);
    return Toggle::Fetching;
}

// Stops what is playing before it sets the new format, so even a message whose format proves
// invalid ends the earlier playback. Touching the LRU marks the audio as recently used.
void VoiceReplay::playVoiceMessage(const ChatMessage& message)
{
    if (m_player == nullptr || message.voiceAudio.isEmpty())
        return;
    m_playback->maybeShowLowVolumeHint();
    if (message.elementMsgId > 0)
        m_lru->touch(message.elementMsgId);
    m_playback->markReplay();
    m_player->stop();

    const common::AudioParam& own = message.voice.tts_param();
    auto format = RawAudioPlayer::makeFormat(own.sample_rate(), own.channels(), own.bit_depth());
    // Audio that states a format of its own, such as a 24-bit file, is that format: played in
    // the stream's it would only be noise.
    if (!format.isValid() && !hasUsableFormat(own)) {
        // The stream's format steps in only where the message's own is incomplete, for example
        // with a sample rate of 0.
        const common::AudioParam& stream = m_playback->streamAudioParam();
        format =
            RawAudioPlayer::makeFormat(stream.sample_rate(), stream.channels(), stream.bit_depth());
    }
    if (!format.isValid() || !m_player->setAudioParams(format)) {
        writeLog(LogWarning, kTag, "playVoiceMessage: 音频格式无效，无法回放 element_msg_id=%lld",
                 static_cast<long long>(message.elementMsgId));
        return;
    }
    m_playback->applyPlaybackVolume();
    m_player->playPcmForElement(message.voiceAudio, message.elementMsgId);
    writeLog(LogInfo, kTag, "playVoiceMessage: 播放 element_msg_id=%lld, bytes=%d",
             static_cast<long long>(message.elementMsgId), int(message.voiceAudio.size()));
}

void VoiceReplay::downloadAndPlayVoice(qint64 id, const QString& url)
{
    if (id <= 0 || url.isEmpty() || m_rows == nullptr)
        return;
    // A second click while the first download runs must not start another, which would play the
    // voice twice.
    if (m_downloadingVoice.contains(id)) {
        writeLog(LogInfo, kTag, "downloadAndPlayVoice: 已在下载中，忽略 element_msg_id=%lld",
                 static_cast<long long>(id));
        return;
    }
    m_downloadingVoice.insert(id);
    emit voiceDownloadStarted(id);

    QNetworkRequest request{QUrl(url)};
    // Follows redirects, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = sharedNetworkAccessManager(this)->get(request);
    writeLog(LogInfo, kTag, "downloadAndPlayVoice: 开始下载 element_msg_id=%lld, url=%s",
             static_cast<long long>(id), url.toUtf8().constData());
    // Deleted also when this object is gone by the time the download ends.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    // With `this` as context the slot is dropped if this object dies first. `deleteLater` is
    // connected earlier but only takes effect back in the event loop, so the reply can still be
    // read here.
    connect(reply, &QNetworkReply::finished, this, [this, reply, id] {
        // Released before the outcome is signalled, so that a receiver of `voiceDownloadFailed`
        // can ask for the same voice again at once.
        m_downloadingVoice.remove(id);
        emit voiceDownloadFinished(id);
        if (reply->error() != QNetworkReply::NoError) {
            writeLog(LogWarning, kTag,
                     "downloadAndPlayVoice: 下载失败 element_msg_id=%lld, error=%d, msg=%s",
                     static_cast<long long>(id), int(reply->error()),
                     reply->errorString().toUtf8().constData());
            emit voiceDownloadFailed(id);
            return;
        }
        onDownloaded(id, reply->readAll());
    });
}

void VoiceReplay::onDownloaded(qint64 id, const QByteArray& body)
{
    if (body.isEmpty()) {
        writeLog(LogWarning, kTag, "downloadAndPlayVoice: 下载内容为空 element_msg_id=%lld",
                 static_cast<long long>(id));
        emit voiceDownloadFailed(id);
        return;
    }
    // A WAV file carries its own format; its header is no audio.
    const std::optional<WavPcm> wav = parseWavPcm(body);
    // Holds a copy of the row as changed, taken inside the edit, so that playback starts after the
    // edit is over and does not depend on the row staying in place.
    std::optional<ChatMessage> played;
    const bool found = m_rows->edit(id, [&](ChatMessage& message) {
        message.voiceAudio = wav ? wav->pcm : body;
        message.hasVoice = true;
        common::AudioParam& parameter = *message.voice.mutable_tts_param();
        if (wav) {
            parameter.set_format(common::AudioParam::AUDIO_FORMAT_PCM);
            parameter.set_sample_rate(wav->sampleRate);
            parameter.set_channels(wav->channels);
            parameter.set_bit_depth(wav->bitDepth);
        } else if (!hasUsableFormat(parameter)) {
            // Raw PCM says nothing about its format: the row's own is kept if complete, otherwise
            // the stream's is stored with the audio for later replays.
            parameter = m_playback->streamAudioParam();
        }
        played = message;
    });
    // The row can vanish while the download runs; the audio is then dropped without a failure
    // signal.
    if (!found) {
        writeLog(LogWarning, kTag,
                 "downloadAndPlayVoice: 下载完成但消息已不存在 element_msg_id=%lld",
                 static_cast<long long>(id));
        return;
    }
    writeLog(LogInfo, kTag, "downloadAndPlayVoice: 下载成功 element_msg_id=%lld, bytes=%d",
             static_cast<long long>(id), int(played->voiceAudio.size()));
    if (m_inCall && m_inCall()) {
        // Asked for before the call began; a click on the bubble after the call plays it.
        m_lru->touch(id);
        writeLog(LogInfo, kTag, "downloadAndPlayVoice: 通话中，不回放 element_msg_id=%lld",
                 static_cast<long long>(id));
        return;
    }
    playVoiceMessage(*played);
}

void VoiceReplay::fetchAndPlayVoice(qint64 id)
{
    if (id <= 0 || m_request == nullptr || m_rows == nullptr || m_downloadingVoice.contains(id))
        return;
    m_downloadingVoice.insert(id);
    emit voiceDownloadStarted(id);
    // Without a row there is nothing to fill. The started signal is still matched by a finished
    // one, so a progress display does not hang.
    if (!m_rows->message(id)) {
        finishFetch(id);
        return;
    }
    // The request may answer after this object is gone; both callbacks test the guarded pointer
    // before they touch a member.
    const QPointer<VoiceReplay> self(this);
    m_request->getMsgList(
        m_chatRoomId(), {id},
        [this, self, id](const nexo::qz::e_connect_server::Reply& reply) {
            if (!self)
                return;
            // Must come before `onMessagesFetched`: with the id still in the set,
            // `downloadAndPlayVoice` would take the voice as already loading and ignore it.
            finishFetch(id);
            // The request got through but the server refused it; the second callback covers
            // requests that failed altogether.
            if (reply.fun_ret() != 0) {
                writeLog(LogWarning, kTag, "fetchAndPlayVoice: getMsgList 失败 fun_ret=%d, err=%s",
                         reply.fun_ret(), reply.err_msg().c_str());
                emit voicePlaybackFailed(QString::fromUtf8(kPlaybackFailedText));
                return;
            }
            onMessagesFetched(id, QByteArray::fromStdString(reply.buffer()));
        },
        [this, self, id](int code, const QString& message) {
            if (!self)
                return;
            finishFetch(id);
            writeLog(LogWarning, kTag, "fetchAndPlayVoice: getMsgList 请求失败 code=%d, msg=%s",
                     code, message.toUtf8().constData());
            emit voicePlaybackFailed(QString::fromUtf8(kPlaybackFailedText));
        });
}

void VoiceReplay::finishFetch(qint64 id)
{
    // Removed first, so that receivers of the signal see `isDownloading` as false.
    m_downloadingVoice.remove(id);
    emit voiceDownloadFinished(id);
}

// Looks for the element by id and downloads from the first match that leaves an address in the
// row. An unreadable answer, no match, a vanished row or an empty address all end in the same
// failure message.
void VoiceReplay::onMessagesFetched(qint64 id, const QByteArray& buffer)
{
    nexo::qz::e_proxy::GetMsgListRsp response;
    if (!response.ParseFromArray(buffer.constData(), int(buffer.size()))) {
        writeLog(LogWarning, kTag, "fetchAndPlayVoice: GetMsgListRsp 解析失败");
        emit voicePlaybackFailed(QString::fromUtf8(kPlaybackFailedText));
        return;
    }
    for (const common::MsgInfo& info : response.msg_infos()) {
        for (const common::MsgElement& element : info.msg_detail().msg_elements()) {
            if (element.element_msg_id() != id)
                continue;
            QString url;
            // The whole voice entry is replaced, so its audio format arrives along with the
            // address. The address is then read from the row, which also covers an element without
            // voice whose row has one.
            m_rows->edit(id, [&](ChatMessage& message) {
                if (element.has_text() && element.text().has_voice())
                    message.voice = element.text().voice();
                url = QString::fromStdString(message.voice.tts_url());
            });
            if (!url.isEmpty()) {
                downloadAndPlayVoice(id, url);
                return;
            }
        }
    }
    writeLog(LogWarning, kTag,
             "fetchAndPlayVoice: getMsgList 返回但无 tts_url, element_msg_id=%lld",
             static_cast<long long>(id));
    emit voicePlaybackFailed(QString::fromUtf8(kPlaybackFailedText));
}

}
