#pragma once

#include "audio/playback/RawAudioPlayer.h"

#include <QList>
#include <QTimer>

/// Plays the character's speech and tells which chat message element is audible now, measured in
/// bytes actually played: bytes accepted less those still queued or in the output's buffer.
class TtsMarkedAudioPlayer : public RawAudioPlayer {
    Q_OBJECT

public:
    static constexpr int kMarkIntervalMs = 50;

    explicit TtsMarkedAudioPlayer(QObject* parent = nullptr);
    ~TtsMarkedAudioPlayer() override;

    /// The result of `playPCMData`. Chunks of one element in a row share one mark; an id of 0 or
    /// below adds none, but its bytes still count.
    qint64 playPcmForElement(const QByteArray& data, qint64 elementId);

signals:
    /// The element audible now; 0 when none.
    void playingElementChanged(qlonglong elementMsgId);
    /// Playback was stopped or its output given up: what played and what waited are gone, and
    /// no `playbackFinished` follows for them.
    void playbackStopped();

protected:
    void onPlaybackStopped() override;

private:
    struct Mark {
        qint64 elementId;
        qint64 offset;
    };

    void updatePlayingElement();

    QList<Mark> m_marks;
    qint64 m_totalBytes = 0;
    qint64 m_currentElement = 0;
    QTimer m_markTimer;
};
