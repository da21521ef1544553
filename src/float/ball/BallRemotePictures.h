#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace lumiaro {

struct FloatPageMaterials;

/// The pictures that the server lists for the current character, downloaded for the ball: its
/// large picture, and the speaking frames of the ball and of the docked avatar (30 at most). Only
/// the latest picture asked for counts, and only frames of the character still current are
/// kept. GUI thread.
class BallRemotePictures : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// The frames held belong to `agentId`: another character's are dropped.
    void holdFor(const QString& agentId);
    /// Downloads the large picture at `url`; `largePictureLoaded` follows unless a later one
    /// was asked for first. False, with nothing to follow, for an empty address.
    bool loadLargePicture(const QString& url);
    /// Downloads the speaking frames at `urls` for the ball or, `mini`, its docked avatar, while
    /// `agentId` is the current character; the ones in use stay until all of them are in.
    void loadFrames(const QStringList& urls, bool mini, const QString& agentId);

    /// Downloads what `materials` list for `agentId`, in this order: the large picture, the
    /// ball's speaking frames, the docked avatar's. Where no large picture is listed,
    /// `largePictureLoaded` follows at once with a null one, before the frames are asked for.
    void loadListed(const FloatPageMaterials& materials, const QString& agentId);

    /// Whether downloaded frames are in use for the ball (or the docked avatar).
    bool framesReady(bool mini) const { return mini ? mini_ready_ : large_ready_; }
    const QList<QPixmap>& frames(bool mini) const { return mini ? mini_frames_ : large_frames_; }

signals:
    /// The large picture asked for last came in; null when it failed or none was listed.
    void largePictureLoaded(const QPixmap& picture);
    /// New frames for the ball (or the docked avatar) are in use.
    void framesLoaded(bool mini);

private:
    bool large_ready_ = false;
    bool mini_ready_ = false;
    QList<QPixmap> large_frames_;
    QList<QPixmap> mini_frames_;
    /// Whose frames the slots hold.
    QString agent_id_;
    QString large_url_;
};

}
