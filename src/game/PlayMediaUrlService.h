#pragma once

#include <QObject>
#include <QString>

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}

/// The one pending strategy medium of the play session: a video or an image that the server
/// pushed, with the red dot of the strategy icons and the automatic opening of the strategy
/// window. At most one of the two addresses is set; any change of the play state forgets it.
class PlayMediaUrlService : public QObject {
    Q_OBJECT

public:
    /// Follows the play state of `play`, which must outlive it.
    explicit PlayMediaUrlService(const buddy::BuddyPlayStatus& play, QObject* parent = nullptr);

    /// Drops a repeat of the pending address; else stores it and marks it new, or asks for the
    /// window at once when automatic opening is on and play runs.
    void setMediaUrl(bool isVideo, const QString& url);
    /// The user opened the pending medium.
    void markConsumed();
    void setAutoInvoke(bool value);

    QString videoUrl() const { return m_videoUrl; }
    QString imageUrl() const { return m_imageUrl; }
    bool hasNew() const { return m_hasNew; }
    bool autoInvoke() const { return m_autoInvoke; }

signals:
    void stateChanged();
    void autoInvokeRequested();

private:
    void onPlayingChanged(bool playing);

    const buddy::BuddyPlayStatus& m_play;
    QString m_videoUrl;
    QString m_imageUrl;
    bool m_hasNew = false;
    bool m_autoInvoke = true;
};

}
