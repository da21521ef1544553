#pragma once

#include "pet/wallpaper/DesktopHost.h"
#include "pet/wallpaper/WallpaperSkin.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

class QScreen;
class QTimer;
class QWidget;

namespace lumiaro {
class BackgroundVideoController;
}

namespace lumiaro::botskin {

class SkinWallpaperHelper;

/// Puts a skin on the desktop: its video as a live wallpaper in a window of ours behind the
/// desktop's icons, or its picture as the desktop's own wallpaper when there is no video or the
/// video cannot be shown. The last request wins: each one starts a new generation, and the
/// results of older ones are dropped. Keeps the video window in place across screen changes and
/// a restart of the desktop. The application makes one and hands it to the daily skin. GUI thread.
class DesktopWallpaperService : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(bool ok, const QString& message)>;
    enum VideoState : int { Idle = 0, Starting = 1, Playing = 2 };

    /// A top-level window, native already, and the output inside it that the video plays into.
    struct VideoWindow {
        QWidget* window = nullptr;
        QObject* output = nullptr;
    };
    /// Makes a new video window each time the video needs one; the service owns what it makes.
    /// Without one the video cannot be shown and the picture stands in.
    using MakeVideoWindow = std::function<VideoWindow()>;

    explicit DesktopWallpaperService(MakeVideoWindow makeVideoWindow, QObject* parent = nullptr);
    ~DesktopWallpaperService() override;

    /// `done` runs once with the outcome unless a later request superseded this one; may be empty.
    void applySkin(const WallpaperSkin& skin, Done done);

    /// The window that carries the video; null when no video wallpaper is up.
    QWidget* videoHost() const { return videoHost_; }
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
    bool embedIntoDesktop(QString& error);
    void FillPrimaryMonitor();
    void trackPrimaryScreen(QScreen* screen);
    void rebuildVideoHost();
    void onVideoPlaybackStarted(quint64 epoch);
    void onVideoPlaybackFailed(quint64 epoch);
    void degradeToStaticWallpaper(quint64 generation);
    void applyImageWallpaper(const WallpaperSkin& skin, quint64 generation, Done done);

    MakeVideoWindow makeVideoWindow_;
    QWidget* videoHost_ = nullptr;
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
