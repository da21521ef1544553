#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>

class QMediaPlayer;

namespace lumiaro {

namespace media {
class VideoPlayerWidget;
}

/// What the strategy window hears of its player while a video is its medium, each told with the
/// request it was watched for: the load beginning and ending, the end of the medium, a medium
/// that cannot play, the start of playback and a seek. A new watch or `stop` ends the one before.
class StrategyVideoWatch : public QObject {
    Q_OBJECT

public:
    void watch(media::VideoPlayerWidget& player, quint64 requestId);
    void stop();

    /// Whether a click on the video may pause or resume it: it has a source that loaded.
    static bool acceptsClicks(const QMediaPlayer& player);
    /// Whether a video that played to its end may close the window: it still has its source and
    /// did not start again.
    static bool restsAfterEnd(const QMediaPlayer& player);

signals:
    void loadingChanged(quint64 requestId, bool loading);
    void ended(quint64 requestId);
    void invalid(quint64 requestId);
    void playing(quint64 requestId);
    void seeked(quint64 requestId);

private:
    QList<QMetaObject::Connection> m_connections;
};

}
