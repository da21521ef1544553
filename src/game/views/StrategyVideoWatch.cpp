/*
 * Turns the signals of a player and its controller into signals that carry a request id, fixed
 * when `watch` connects them, so that a listener can tell a stale one. `watch` calls `stop` first,
 * which keeps a player watched twice from being heard twice. The two static checks read the player
 * itself and need no watch.
 */
#include "game/views/StrategyVideoWatch.h"

#include "ui/video/MediaPlaybackController.h"
#include "ui/video/VideoPlayerWidget.h"

#include <QMediaPlayer>

namespace lumiaro {

void StrategyVideoWatch::watch(media::VideoPlayerWidget& player, quint64 requestId)
{
    stop();
    auto* controller = player.controller();
    m_connections << connect(
        &player, &media::VideoPlayerWidget::loadingChanged, this,
        [this, requestId](bool loading) { emit loadingChanged(requestId, loading); })
                  << connect(controller, &media::MediaPlaybackController::mediaStatusChanged, this,
                             [this, requestId, controller](QMediaPlayer::MediaStatus status) {
                                 // A status that is already gone again by the time it arrives is
                                 // none.
                                 if (status != controller->player()->mediaStatus())
                                     return;
                                 // Other statuses pass without a signal; the load itself is told
                                 // through `loadingChanged`.
                                 if (status == QMediaPlayer::EndOfMedia)
                                     emit ended(requestId);
                                 else if (status == QMediaPlayer::InvalidMedia)
                                     emit invalid(requestId);
                             })
                  << connect(controller, &media::MediaPlaybackController::playbackStateChanged,
                             this,
                             [this, requestId](QMediaPlayer::PlaybackState state) {
                                 if (state == QMediaPlayer::PlayingState)
                                     emit playing(requestId);
                             })
                  << connect(controller, &media::MediaPlaybackController::seekRequested, this,
                             [this, requestId](qint64) { emit seeked(requestId); });
}

void StrategyVideoWatch::stop()
{
    // Cut by handle, so other connections between the same objects stay.
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

bool StrategyVideoWatch::acceptsClicks(const QMediaPlayer& player)
{
    const QMediaPlayer::MediaStatus status = player.mediaStatus();
    // A source alone is not enough, as it is set while the medium still loads and after it failed.
    // EndOfMedia is not excluded, so a finished video still takes clicks.
    return !player.source().isEmpty() && status != QMediaPlayer::NoMedia
           && status != QMediaPlayer::LoadingMedia && status != QMediaPlayer::InvalidMedia;
}

bool StrategyVideoWatch::restsAfterEnd(const QMediaPlayer& player)
{
    // Paused and stopped both count as rest; a source cleared in the meantime does not.
    return !player.source().isEmpty() && player.playbackState() != QMediaPlayer::PlayingState;
}

}
