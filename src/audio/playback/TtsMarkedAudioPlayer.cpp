/*
 * Translates played bytes back into message elements. `playPcmForElement` notes the byte offset at
 * which an element starts, and a timer compares these marks with the amount already heard and
 * signals a change. `onPlaybackStopped`, called by the base, resets marks and byte count together,
 * because the offsets count from the same zero.
 */
#include "audio/playback/TtsMarkedAudioPlayer.h"

#include <algorithm>

TtsMarkedAudioPlayer::TtsMarkedAudioPlayer(QObject* parent)
    : RawAudioPlayer(parent)
{
    m_markTimer.setInterval(kMarkIntervalMs);
    connect(&m_markTimer, &QTimer::timeout, this, &TtsMarkedAudioPlayer::updatePlayingElement);
}

TtsMarkedAudioPlayer::~TtsMarkedAudioPlayer()
{
    // The base's teardown must not announce anything from a half-destroyed player.
    m_markTimer.stop();
    m_marks.clear();
    m_currentElement = 0;
}

qint64 TtsMarkedAudioPlayer::playPcmForElement(const QByteArray& data, qint64 elementId)
{
    if (data.isEmpty())
        return 0;
    const qint64 rc = playPCMData(data);
    if (rc < 0)
        return rc;
    if (elementId > 0 && (m_marks.isEmpty() || m_marks.last().elementId != elementId))
        m_marks.append({elementId, m_totalBytes});
    // Counted after the mark is added, so the mark points at the chunk's first byte.
    m_totalBytes += data.size();
    if (!m_marks.isEmpty() && !m_markTimer.isActive())
        m_markTimer.start();
    return rc;
}

void TtsMarkedAudioPlayer::updatePlayingElement()
{
    if (m_marks.isEmpty()) {
        m_markTimer.stop();
        return;
    }
    if (!wasActive() && m_currentElement == 0)
        return;
    // With 10000 bytes accepted, 3000 in the sink and 2000 pending, 5000 have played; of marks at
    // 0 and 4000 the first is dropped and the second reported.
    const qint64 played =
        std::clamp<qint64>(m_totalBytes - bytesInSink() - pendingBytes(), 0, m_totalBytes);
    while (m_marks.size() >= 2 && m_marks.at(1).offset <= played)
        m_marks.removeFirst();
    const qint64 element = m_marks.first().offset <= played ? m_marks.first().elementId : 0;
    if (element != m_currentElement) {
        m_currentElement = element;
        emit playingElementChanged(element);
    }
    const bool more =
        isPlaying() || (isWaitingForInitialOutput() && pendingBytes() > 0) || played < m_totalBytes;
    if (!more)
        m_markTimer.stop();
}

void TtsMarkedAudioPlayer::onPlaybackStopped()
{
    m_markTimer.stop();
    m_marks.clear();
    m_totalBytes = 0;
    if (m_currentElement != 0) {
        m_currentElement = 0;
        emit playingElementChanged(0);
    }
    emit playbackStopped();
}
