#pragma once

#include "chat/model/voice/VoiceTimings.h"
#include "proto/e_common.pb.h"

#include <QAudio>
#include <QByteArray>
#include <QHash>
#include <QMediaPlayer>
#include <QObject>
#include <QStringList>

#include <functional>

class QAudioOutput;
class QIODevice;
class QTimer;
class TtsMarkedAudioPlayer;

namespace lumiaro {
class CallModeVolumeService;
class GlobalVolumeService;

class CallDeviceRecovery;
class IMouthSubstituteService;
class VoiceAudioLru;
class VoiceMessageRows;

/// Plays the character's speech: PCM streamed inside replies through the reply player, written
/// into the message it belongs to, and speech files queued by address on a media player. It sets
/// the playback volume for calls and for chat, hints at a muted application, follows the bubble
/// that is audible and smooths the character's voice level for the float ball.
///
/// Its state stands for the view model's `m_ttsPlayer`, `m_ttsOutput`, `m_ttsQueue`,
/// `m_streamFormatApplied`, `m_streamAudioParam`, `m_voiceReplyActive`, `m_voiceReplyStreaming`,
/// `m_lastLowVolumeHintMs`, `m_animatedElementId`, `m_streamAudioByElement`,
/// `m_streamingElementId`, `m_botVoiceLevel` and `m_mouthService`. Whether the call hangs up after
/// the speech queue is the room's to say. GUI thread.
class StreamedVoicePlayback : public QObject {
    Q_OBJECT

public:
    /// Nothing is owned. `devices` tells whether a call's speaker is usable; `inCall` whether a
    /// call runs; `isFloatRound` whether the user's messages of a round came from the float ball.
    /// `callVolume` gives the switch and the volume in a call, `globalVolume` the volume outside.
    StreamedVoicePlayback(TtsMarkedAudioPlayer* player, VoiceMessageRows* rows, VoiceAudioLru* lru,
                          CallDeviceRecovery* devices, CallModeVolumeService& callVolume,
                          GlobalVolumeService& globalVolume, std::function<bool()> inCall,
                          std::function<bool(const QString& reqId)> isFloatRound,
                          VoiceTimings timings, QObject* parent = nullptr);

    /// One packet of a streamed reply: `info` carries the audio in its stream element.
    void handleAudioStream(const nexo::qz::common::MsgInfo& info, int msgEvent,
                           const QString& reqId);
    void writeStreamedAudioToMessage(qint64 elementMsgId, bool finished);

    /// Queues a speech file by address.
    void playTtsUrl(const QString& url);
    /// Drops the queued speech files and stops the one being fetched or played; the queue then
    /// ends as if it had played out.
    void dropTtsQueue();

    void applyPlaybackVolume();
    void maybeShowLowVolumeHint();
    void updateBotVoiceLevel(const QByteArray& pcm, const QString& reqId);
    void stopVoiceBubbleAnimation();

    /// A new call: the stream's format is applied again with its first packet.
    void resetStreamFormat()
    {
        m_streamFormatApplied = false;
        m_playerHasStreamFormat = false;
    }
    bool isStreamFormatApplied() const { return m_streamFormatApplied; }
    const nexo::qz::common::AudioParam& streamAudioParam() const { return m_streamAudioParam; }
    /// The reply player replays a stored message from now on, not a stream, in the format of
    /// that message.
    void markReplay()
    {
        m_voiceReplyStreaming = false;
        m_playerHasStreamFormat = false;
    }

    bool isVoiceReplyActive() const { return m_voiceReplyActive; }
    /// Ends the reply that the player was playing, as a lost speaker does.
    void abandonVoiceReply();
    qint64 animatedElementId() const { return m_animatedElementId; }
    double botVoiceLevel() const { return m_botVoiceLevel; }

    /// Receives the character's speech from now on; null for none. Not owned; it outlives this
    /// object or is taken away first.
    void setMouthService(IMouthSubstituteService* service) { m_mouthService = service; }

    /// Answers whether the call is to end once the speech queue has played: energy ran out.
    void setEnergyHangupSource(std::function<bool()> pending)
    {
        m_energyHangupPending = std::move(pending);
    }

signals:
    void voiceReplyStarted(bool isStreaming);
    void voiceReplyFinished();
    void voiceBubbleAnimationStarted(qlonglong elementMsgId);
    void voiceBubbleAnimationStopped(qlonglong elementMsgId);
    void lowVolumeHintRequested(QString text);
    void botVoiceAmplitudeChanged(double amplitude);
    /// The speaker of the call refused the stream's format.
    void callAudioDeviceFailed();
    /// The speech queue ran dry while the call waits to hang up after it.
    void ttsQueueFinished();
    /// A queued speech file failed while the call waits to hang up after it.
    void ttsQueueFailed();

private:
    bool inCallMode() const;
    bool ensureStreamFormat(const nexo::qz::common::AudioStreamContent& audio);
    void keepStreamedAudio(qint64 elementMsgId, const QByteArray& bytes, int msgEvent);
    /// False when the user's settings keep the character quiet.
    bool playStreamedAudio(const nexo::qz::common::AudioStreamContent& audio, qint64 elementMsgId);
    void feedMouthService(const nexo::qz::common::AudioStreamContent& audio);
    void playNextTtsUrl();
    /// The current speech file is over: the next one follows after the gap.
    void finishTtsItem();
    void ensureTtsPlayer();
    void onPlayerStateChanged(QAudio::State state);
    void onPlaybackFinished();
    void onPlayingElementChanged(qlonglong elementMsgId);
    void onTtsStateChanged(QMediaPlayer::PlaybackState state);
    void onTtsError();

    TtsMarkedAudioPlayer* m_player;
    VoiceMessageRows* m_rows;
    VoiceAudioLru* m_lru;
    CallDeviceRecovery* m_devices;
    CallModeVolumeService& m_callVolume;
    GlobalVolumeService& m_globalVolume;
    std::function<bool()> m_inCall;
    std::function<bool(const QString&)> m_isFloatRound;
    VoiceTimings m_timings;
    /// The pause after a speech file, before the queue moves on.
    QTimer* m_ttsGap;

    QMediaPlayer* m_ttsPlayer = nullptr;
    QAudioOutput* m_ttsOutput = nullptr;
    QStringList m_ttsQueue;
    /// A speech file is being fetched or played.
    bool m_ttsBusy = false;
    /// Counts the files taken from the queue: a fetch that ends after its file was dropped plays
    /// nothing.
    quint64 m_ttsItem = 0;
    QIODevice* m_ttsFile = nullptr;
    bool m_streamFormatApplied = false;
    nexo::qz::common::AudioParam m_streamAudioParam;
    /// The stream's format was the last one given to the player.
    bool m_playerHasStreamFormat = false;
    bool m_voiceReplyActive = false;
    bool m_voiceReplyStreaming = false;
    qint64 m_lastLowVolumeHintMs = 0;
    qint64 m_animatedElementId = 0;
    QHash<qint64, QByteArray> m_streamAudioByElement;
    /// How much of it each row holds already, so that a packet only appends its own bytes.
    QHash<qint64, qsizetype> m_bytesInRow;
    qint64 m_streamingElementId = 0;
    double m_botVoiceLevel = 0.0;
    std::function<bool()> m_energyHangupPending;
    IMouthSubstituteService* m_mouthService = nullptr;
};

}
