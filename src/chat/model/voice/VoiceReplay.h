#pragma once

#include "chat/model/ChatMessage.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

class NyoPbRequest;
class TtsMarkedAudioPlayer;

namespace lumiaro {

class StreamedVoicePlayback;
class VoiceAudioLru;
class VoiceMessageRows;

/// Plays a voice bubble again: from the audio held in its message, else from its `tts_url`, else
/// after asking the server for the element's address. Downloads are raw PCM in the message's
/// format, or WAV files, whose header gives the format.
///
/// Its state stands for the view model's `m_downloadingVoice`. GUI thread.
class VoiceReplay : public QObject {
    Q_OBJECT

public:
    /// What toggling a bubble did.
    enum class Toggle { RefusedInCall, Paused, Played, Downloading, Fetching, NoSuchMessage };

    /// Nothing is owned; `chatRoomId` answers the room's id, `inCall` whether a voice call runs.
    VoiceReplay(TtsMarkedAudioPlayer* player, StreamedVoicePlayback* playback,
                VoiceMessageRows* rows, VoiceAudioLru* lru, NyoPbRequest* request,
                std::function<QString()> chatRoomId, std::function<bool()> inCall,
                QObject* parent = nullptr);

    /// A click on a voice bubble. During a call nothing plays, and the caller says why.
    Toggle toggleVoicePlayback(qint64 elementMsgId, bool inCallMode);
    void playVoiceMessage(const ChatMessage& message);
    /// A voice that arrives while a call runs is kept in its bubble but not played: the call's
    /// own reply uses the player.
    void downloadAndPlayVoice(qint64 elementMsgId, const QString& url);
    void fetchAndPlayVoice(qint64 elementMsgId);

    bool isDownloading(qint64 elementMsgId) const
    {
        return m_downloadingVoice.contains(elementMsgId);
    }

signals:
    void voiceDownloadStarted(qlonglong elementMsgId);
    void voiceDownloadFinished(qlonglong elementMsgId);
    void voiceDownloadFailed(qlonglong elementMsgId);
    void voicePlaybackFailed(QString message);

private:
    void onDownloaded(qint64 elementMsgId, const QByteArray& body);
    void onMessagesFetched(qint64 elementMsgId, const QByteArray& buffer);
    void finishFetch(qint64 elementMsgId);

    TtsMarkedAudioPlayer* m_player;
    StreamedVoicePlayback* m_playback;
    VoiceMessageRows* m_rows;
    VoiceAudioLru* m_lru;
    NyoPbRequest* m_request;
    std::function<QString()> m_chatRoomId;
    std::function<bool()> m_inCall;
    QSet<qint64> m_downloadingVoice;
};

/// The samples and format of a PCM WAV file; empty when `file` is none.
struct WavPcm {
    QByteArray pcm;
    int sampleRate = 0;
    int channels = 0;
    int bitDepth = 0;
};
std::optional<WavPcm> parseWavPcm(const QByteArray& file);

}
