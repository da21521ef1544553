/*
 * Drives one QMediaPlayer and its audio output, passes their signals on and turns calls into
 * player steps. setSource checks the address, empties the player, then either plays a local file
 * directly or starts a fetch whose success leads to playFetched. Slots of these signals can call
 * back in or delete the controller, so the methods that change the source, replay and seek recheck
 * a GenerationGuard on m_generation between steps. m_playRequested carries the user's wish across
 * loading, and m_seekTimer with m_pendingSeek spaces out seeks.
 */
#include "ui/video/MediaPlaybackController.h"

#include "audio/playback/FollowDefaultOutput.h"
#include "net/RemoteMediaFetch.h"
#include "ui/video/GenerationGuard.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumiaro::media {

MediaPlaybackController::MediaPlaybackController(QObject* parent)
    : QObject(parent)
    , m_player(new QMediaPlayer(this))
    , m_audioOutput(new QAudioOutput(this))
    , m_seekTimer(new QTimer(this))
{
    m_player->setAudioOutput(m_audioOutput);
    m_audioOutput->setVolume(kInitialVolume);
    followDefaultOutput(m_audioOutput);
    m_seekTimer->setSingleShot(true);
    m_seekTimer->setInterval(kSeekIntervalMs);
    connect(m_seekTimer, &QTimer::timeout, this, &MediaPlaybackController::applyPendingSeek);

    connect(m_player, &QMediaPlayer::sourceChanged, this, [this](const QUrl& url) {
        // Forgotten before listeners hear of the new source, since a position kept for the old one
        // would otherwise be shown for the new one or applied to it.
        forgetPendingSeek();
        emit sourceChanged(url);
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            &MediaPlaybackController::relayPlaybackState);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            &MediaPlaybackController::mediaStatusChanged);
    connect(m_player, &QMediaPlayer::seekableChanged, this,
            &MediaPlaybackController::seekableChanged);
    connect(m_player, &QMediaPlayer::positionChanged, this,
            &MediaPlaybackController::positionChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this,
            &MediaPlaybackController::durationChanged);
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& message) { emit errorOccurred(message); });
    connect(m_audioOutput, &QAudioOutput::volumeChanged, this,
            &MediaPlaybackController::volumeChanged);
    connect(m_audioOutput, &QAudioOutput::mutedChanged, this,
            &MediaPlaybackController::mutedChanged);
}

void MediaPlaybackController::relayPlaybackState(QMediaPlayer::PlaybackState state)
{
    // While media loads the player's state says nothing of what the user wants.
    if (m_player->mediaStatus() != QMediaPlayer::LoadingMedia)
        m_playRequested = state == QMediaPlayer::PlayingState;
    emit playbackStateChanged(state);
}

QString MediaPlaybackController::rejectionOf(const QUrl& url) const
{
    if (!url.isValid() || url.isEmpty())
        return tr("视频地址无效。");
    if (url.isLocalFile()) {
        const QFileInfo file(url.toLocalFile());
        // isFile() also turns away folders, which can exist and be readable.
        if (!file.isFile() || !file.isReadable())
            return tr("视频文件不存在或不可读取。");
        return {};
    }
    // QUrl keeps schemes in lower case, so "HTTPS" arrives here as "https".
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return tr("仅支持本地视频文件或 HTTP/HTTPS 视频地址。");
    return {};
}

bool MediaPlaybackController::setSource(const QUrl& url)
{
    // The pre-increment hands the guard a reference to m_generation itself, which it goes on
    // reading; a copied value would never show a newer request.
    const GenerationGuard guard(this, ++m_generation);
    if (const QString rejection = rejectionOf(url); !rejection.isEmpty()) {
        emit errorOccurred(rejection);
        return false;
    }

    forgetPendingSeek();
    m_playRequested = false;
    m_player->stop();
    if (!guard)
        return false;
    // The player gives up its source before dropFetch, because it may still be reading the fetch's
    // device. If a slot begins a newer request during these steps, player and fetch are that
    // request's business and this call stops.
    m_player->setSource(QUrl());
    if (!guard)
        return false;
    dropFetch();
    if (RemoteMediaFetch::isRemote(url)) {
        // The player's own TLS would check no certificate: it plays what our network fetched.
        m_playRequested = true;
        startFetch(url);
        return guard.holds();
    }
    m_player->setSource(url);
    if (!guard)
        return false;
    m_playRequested = true;
    m_player->play();
    return guard.holds();
}

void MediaPlaybackController::startFetch(const QUrl& url)
{
    m_fetch = new RemoteMediaFetch(url, this);
    connect(m_fetch, &RemoteMediaFetch::fetched, this, &MediaPlaybackController::playFetched);
    connect(m_fetch, &RemoteMediaFetch::failed, this,
            [this](const QString& message) { emit errorOccurred(message); });
}

void MediaPlaybackController::playFetched()
{
    const GenerationGuard guard(this, m_generation);
    // The address goes along with the device so that source() is not empty: play() and
    // isMediaReady() take an empty source for no media.
    m_player->setSourceDevice(m_fetch->device(), m_fetch->url());
    if (!guard)
        return;
    // What the user asked for while the medium was on its way.
    if (m_playRequested)
        m_player->play();
    else
        m_player->pause();
}

void MediaPlaybackController::dropFetch()
{
    // The player let go of the medium with its source; a slot of the fetch may still be running.
    if (m_fetch) {
        m_fetch->disconnect(this);
        std::exchange(m_fetch, nullptr)->deleteLater();
    }
}

bool MediaPlaybackController::isFetching() const
{
    return m_fetch && !m_fetch->isFinished();
}

void MediaPlaybackController::clearSource()
{
    const GenerationGuard guard(this, ++m_generation);
    forgetPendingSeek();
    m_playRequested = false;
    m_player->stop();
    if (!guard)
        return;
    m_player->setSource(QUrl());
    // When the guard fails, m_fetch may belong to a newer request and must stay.
    if (guard)
        dropFetch();
}

bool MediaPlaybackController::isMediaReady() const
{
    if (m_player->source().isEmpty())
        return false;
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia:
        return true;
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::LoadingMedia:
    case QMediaPlayer::InvalidMedia:
        return false;
    }
    return false;
}

void MediaPlaybackController::play()
{
    // During a fetch the player has no source yet, so the wish is only noted here and playFetched
    // acts on it.
    if (isFetching())
        m_playRequested = true;
    if (m_player->source().isEmpty())
        return;
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia && m_player->isSeekable()) {
        replay();
        return;
    }
    m_playRequested = true;
    m_player->play();
}

void MediaPlaybackController::pause()
{
    m_playRequested = false;
    m_player->pause();
}

void MediaPlaybackController::stop()
{
    forgetPendingSeek();
    m_playRequested = false;
    m_player->stop();
}

void MediaPlaybackController::togglePlayback()
{
    // While loading, the wish is flipped instead of the player's state. After setSource on a
    // remote address it is true; the first press makes it false, and playFetched then pauses on
    // arrival.
    const bool loading = isFetching() || m_player->mediaStatus() == QMediaPlayer::LoadingMedia;
    const bool wantsPlay =
        loading ? !m_playRequested : m_player->playbackState() != QMediaPlayer::PlayingState;
    if (wantsPlay)
        play();
    else
        pause();
}

void MediaPlaybackController::replay()
{
    if (!isMediaReady())
        return;
    forgetPendingSeek();
    const GenerationGuard guard(this, m_generation);
    emit seekRequested(0);
    if (!guard)
        return;
    if (m_player->isSeekable()) {
        m_player->setPosition(0);
        m_seekTimer->start();
    }
    if (!guard)
        return;
    m_playRequested = true;
    m_player->play();
}

void MediaPlaybackController::seek(qint64 position_ms)
{
    // A duration above zero also keeps the bounds of the clamp in order. With 60000 ms, a request
    // for 75000 becomes 60000 and one for -20 becomes 0.
    if (!isMediaReady() || !m_player->isSeekable() || m_player->duration() <= 0)
        return;
    const GenerationGuard guard(this, m_generation);
    const qint64 target = std::clamp<qint64>(position_ms, 0, m_player->duration());
    emit seekRequested(target);
    if (!guard)
        return;
    m_pendingSeekPosition = target;
    m_pendingSeek = true;
    // Take seeks at 0, 40 and 90 ms: the first goes to the player at once and starts the timer,
    // the other two only overwrite the target, and the timeout near 150 ms sends the last.
    if (m_seekTimer->isActive())
        return;
    m_pendingSeek = false;
    if (isMediaReady() && m_player->isSeekable()) {
        m_player->setPosition(target);
        m_seekTimer->start();
    }
}

void MediaPlaybackController::applyPendingSeek()
{
    if (!m_pendingSeek)
        return;
    m_pendingSeek = false;
    if (isMediaReady() && m_player->isSeekable()) {
        m_player->setPosition(m_pendingSeekPosition);
        // Restarted only after a seek was sent; with nothing pending it stays idle and the next
        // seek goes straight through.
        m_seekTimer->start();
    }
}

void MediaPlaybackController::forgetPendingSeek()
{
    m_pendingSeek = false;
    m_seekTimer->stop();
}

void MediaPlaybackController::setVolume(float volume)
{
    // The clamp would let NaN pass, since comparisons with NaN are false.
    if (!std::isfinite(volume))
        return;
    m_audioOutput->setVolume(std::clamp(volume, 0.0f, 1.0f));
}

void MediaPlaybackController::setMuted(bool muted)
{
    m_audioOutput->setMuted(muted);
}

}
