#pragma once

#include "pet/wallpaper/DesktopHost.h"
#include "pet/wallpaper/WallpaperSkin.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

class QScreen;
class QTimer;
class QWindow;

namespace lumiaro {
class BackgroundVideoController;
}

namespace lumiaro::botskin {

class SkinWallpaperHelper;
class WallpaperVideoWindow;
class WallpaperWindowOpener;

/// Puts a skin on the desktop: its video as a live wallpaper in a window of ours behind the
/// desktop's icons, or its picture as the desktop's own wallpaper when there is no video or the
/// video cannot be shown. The last request wins: each one starts a new generation, and the
/// results of older ones are dropped. Keeps the video window in place across screen changes and
/// a restart of the desktop. The video's window belongs to the views that open it; the service
/// asks for one, embeds, places and shows it, and closes it when done. The application makes one
/// and hands it to the daily skin. GUI thread.
class DesktopWallpaperService : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(bool ok, const QString& message)>;
    enum VideoState : int { Idle = 0, Starting = 1, Playing = 2 };

    /// `videoWindows` opens the windows the video plays in and must live at least until the
    /// service's destructor has run (a child of the service does); without it the video cannot
    /// be shown and the picture stands in.
    explicit DesktopWallpaperService(WallpaperWindowOpener* videoWindows,
                                     QObject* parent = nullptr);
    ~DesktopWallpaperService() override;

    /// `done` runs once with the outcome unless a later request superseded this one; may be empty.
    void applySkin(const WallpaperSkin& skin, Done done);

    /// The native window that carries the video; null when no video wallpaper is up.
    QWindow* videoHost() const;
    VideoState videoState() const { return static_cast<VideoState>(videoState_); }
    /// Runs the host check now rather than at the next tick of its timer.
    void checkDesktopHost();

private:
    quint64 startNewGeneration();
    void clearPending();
    void releaseVideoController();
    void stopVideoWallpaper();
    void applyVideoWallpaper(const WallpaperSkin& skin, quint64 generation, Done done);
    void makePending(const WallpaperSkin& skin, quint64 generation, Done done);
    bool ensureVideoHost(QString& error);
    void createVideoHost();
    void closeVideoHost();
    bool embedIntoDesktop(QString& error);
    void FillPrimaryMonitor();
    void trackPrimaryScreen(QScreen* screen);
    void rebuildVideoHost();
    void onVideoPlaybackStarted(quint64 epoch);
    void onVideoPlaybackFailed(quint64 epoch);
    void degradeToStaticWallpaper(quint64 generation);
    void applyImageWallpaper(const WallpaperSkin& skin, quint64 generation, Done done);

    WallpaperWindowOpener* videoWindows_ = nullptr;
    WallpaperVideoWindow* videoHost_ = nullptr;
    QObject* videoWidget_ = nullptr;
    BackgroundVideoController* videoController_ = nullptr;
    DesktopHostInfo hostInfo_;
    Done pendingCallback_;
    QString pendingSource_;
    WallpaperSkin pendingSkin_;
    quint64 pendingGeneration_ = 0;
    int videoState_ = Idle;
    quint64 controllerEpoch_ = 0;
    quint64 generation_ = 0;
    QPointer<SkinWallpaperHelper> staticJob_;
    QMetaObject::Connection geometryConnection_;
    QMetaObject::Connection dpiConnection_;
    QTimer* embedCheckTimer_ = nullptr;
    bool diagnosticsDumped_ = false;
    bool lastEmbedFailed_ = false;
};

}
