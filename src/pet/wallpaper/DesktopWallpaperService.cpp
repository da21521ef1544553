/*
 * Carries out one wallpaper request at a time, as a video in a window embedded in the desktop or
 * as a picture handed to SkinWallpaperHelper. applySkin takes a new generation number, and late
 * results are compared with it before their callback runs. On the video path the window is opened
 * and embedded first, then the controller gets its output and source, and the outcome arrives
 * through its playback signals. A failure before playback starts turns into the picture path under
 * the same generation. Meanwhile a timer calls checkDesktopHost, which embeds the window again or
 * rebuilds it.
 */
#include "pet/wallpaper/DesktopWallpaperService.h"

#include "core/log/Log.h"
#include "pet/wallpaper/SkinWallpaperHelper.h"
#include "pet/wallpaper/WallpaperVideoWindow.h"
#include "pet/wallpaper/WallpaperWindowOpener.h"
#include "ui/video/BackgroundVideoController.h"

#include <QGuiApplication>
#include <QMediaPlayer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace lumiaro::botskin {

namespace {

constexpr char kTag[] = "Skin";
// Interval of the host check in milliseconds: a video window that was lost or misplaced is noticed
// about one second later.
constexpr int kHostCheckMs = 1000;

const QString kSet = QStringLiteral("已设为桌面壁纸");
// Replaces the picture job's success text when the picture stands in for a video; a picture job
// that fails keeps its own message.
const QString kStaticFallback = QStringLiteral("动态壁纸不可用，已使用静态壁纸");
const QString kFailed = QStringLiteral("动态壁纸设置失败");

// The bytes are a temporary: a constData() pointer taken from them lasts only to the end of the
// full expression, here the writeLog call, and must not be stored.
QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

}

DesktopWallpaperService::DesktopWallpaperService(WallpaperWindowOpener* videoWindows,
                                                 QObject* parent)
    : QObject(parent)
    , videoWindows_(videoWindows)
{
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this](QScreen* screen) {
            trackPrimaryScreen(screen);
            FillPrimaryMonitor();
        });
        trackPrimaryScreen(QGuiApplication::primaryScreen());
    }
}

DesktopWallpaperService::~DesktopWallpaperService()
{
    // Requests end before the video does, so a signal set off by stopping the player finds no
    // pending callback to run and no request to degrade.
    startNewGeneration();
    stopVideoWallpaper();
}

QWindow* DesktopWallpaperService::videoHost() const
{
    return videoHost_ ? videoHost_->nativeWindow() : nullptr;
}

void DesktopWallpaperService::applySkin(const WallpaperSkin& skin, Done done)
{
    const bool isVideo = skin.hasVideo();
    writeLog(LogInfo, kTag, "DesktopWallpaperService::applySkin skinId='%s' isVideo=%d",
             utf8(skin.skinId).constData(), isVideo);
    // Taken before either path starts, so a picture job or a waiting video callback of the
    // previous request is already dropped when the new one begins.
    const quint64 generation = startNewGeneration();
    writeLog(LogInfo, kTag,
             "DesktopWallpaperService::applySkin 新代次=%llu, 上一代次在途任务已被取消",
             static_cast<unsigned long long>(generation));
    if (isVideo) {
        applyVideoWallpaper(skin, generation, std::move(done));
    } else {
        // The video window lies over the desktop's own wallpaper and would hide the new picture.
        stopVideoWallpaper();
        applyImageWallpaper(skin, generation, std::move(done));
    }
}

// Numbers begin at 1 because the counter is raised before it is returned. With request 4 in
// flight, a new request drops its picture job and pending callback and gets 5; a result still
// carrying 4 then fails the comparison.
quint64 DesktopWallpaperService::startNewGeneration()
{
    if (staticJob_) {
        staticJob_->cancel();
        staticJob_->deleteLater();
        staticJob_ = nullptr;
    }
    clearPending();
    return ++generation_;
}

void DesktopWallpaperService::clearPending()
{
    pendingCallback_ = nullptr;
    pendingSource_.clear();
    pendingSkin_ = {};
    // 0 matches no request, so a playback signal that arrives while nothing is pending is not
    // taken for an answer to one.
    pendingGeneration_ = 0;
}

void DesktopWallpaperService::releaseVideoController()
{
    // Cleared before the player is stopped: a failure signalled by the teardown itself then cannot
    // match a request and start the static fallback.
    clearPending();
    videoState_ = Idle;
    if (videoController_) {
        videoController_->clearVideoOutput();
        if (QMediaPlayer* player = videoController_->player())
            player->stop();
        videoController_->setSource({});
        disconnect(videoController_, nullptr, this, nullptr);
        // Deferred deletion, since this can run inside the controller's own playbackFailed signal,
        // by way of degradeToStaticWallpaper and stopVideoWallpaper.
        videoController_->deleteLater();
    }
    videoController_ = nullptr;
    // Lambdas connected to the old controller carry its epoch and are ignored from here on.
    ++controllerEpoch_;
}

void DesktopWallpaperService::stopVideoWallpaper()
{
    if (embedCheckTimer_)
        embedCheckTimer_->stop();
    // The controller lets go of its output before the window that supplies that output is closed.
    releaseVideoController();
    if (videoHost_) {
        closeVideoHost();
        hostInfo_ = {};
    }
}

// Keeps a video request until playback starts or fails. The source and generation identify it, the
// skin supplies the fallback picture. A callback already held is overwritten and will not run.
void DesktopWallpaperService::makePending(const WallpaperSkin& skin, quint64 generation, Done done)
{
    pendingCallback_ = std::move(done);
    pendingSource_ = skin.video;
    pendingSkin_ = skin;
    pendingGeneration_ = generation;
}

void DesktopWallpaperService::applyVideoWallpaper(const WallpaperSkin& skin, quint64 generation,
                                                  Done done)
{
    const QString source = skin.video;
    QString error;
    if (!ensureVideoHost(error)) {
        writeLog(LogWarning, kTag, "applyVideoWallpaper: ensureVideoHost failed: %s",
                 utf8(error).constData());
        // The request is stored only because degradeToStaticWallpaper takes its callback and
        // fallback picture from the pending fields.
        makePending(skin, generation, std::move(done));
        degradeToStaticWallpaper(generation);
        return;
    }
    if (videoController_ && videoController_->source() == source) {
        if (videoState_ == Starting) {
            // The same video is already starting: the running controller is kept and its start
            // signal will answer the newer request. If request 5 began it and 6 asks again,
            // pendingGeneration_ becomes 6 and the signal runs only the callback of 6.
            makePending(skin, generation, std::move(done));
            return;
        }
        if (videoState_ == Playing) {
            // Already on the desktop, so no further start signal is awaited and the outcome is
            // reported at once.
            videoController_->play();
            if (done)
                done(true, kSet);
            return;
        }
    }
    releaseVideoController();
    videoController_ = new BackgroundVideoController(this);
    // Releasing the old controller has already raised the epoch, so this is a second step: after a
    // controller with epoch 3, release gives 4 and the new one gets 5.
    const quint64 epoch = ++controllerEpoch_;
    connect(videoController_, &BackgroundVideoController::playbackStarted, this,
            [this, epoch] { onVideoPlaybackStarted(epoch); });
    connect(videoController_, &BackgroundVideoController::playbackFailed, this,
            [this, epoch] { onVideoPlaybackFailed(epoch); });
    videoController_->setVideoOutput(videoWidget_);
    makePending(skin, generation, std::move(done));
    videoState_ = Starting;
    // Comes last: this path has no play() call, and whatever signals follow the source must find
    // the connections, the output, the pending request and the Starting state in place.
    videoController_->setSource(source);
}

bool DesktopWallpaperService::ensureVideoHost(QString& error)
{
    // An existing window counts as ready even if its last embedding failed; the timer's check
    // keeps retrying that.
    if (videoHost_)
        return true;
    if (!QGuiApplication::primaryScreen()) {
        error = QStringLiteral("未找到主显示器");
        return false;
    }
    createVideoHost();
    if (!videoHost_) {
        error = QStringLiteral("创建动态壁纸窗口失败");
        return false;
    }
    // The window stays open in videoHost_ on this failure. The caller must go on to
    // degradeToStaticWallpaper, which closes it; otherwise the next call would return true at the
    // top.
    if (!embedIntoDesktop(error))
        return false;
    if (!embedCheckTimer_) {
        embedCheckTimer_ = new QTimer(this);
        connect(embedCheckTimer_, &QTimer::timeout, this,
                &DesktopWallpaperService::checkDesktopHost);
    }
    if (!embedCheckTimer_->isActive())
        embedCheckTimer_->start(kHostCheckMs);
    return true;
}

void DesktopWallpaperService::createVideoHost()
{
    // Without an opener videoHost_ stays null, which ensureVideoHost reports as a failure and so
    // leads to the picture.
    if (!videoWindows_)
        return;
    videoHost_ = videoWindows_->openVideoWindow();
    videoWidget_ = videoHost_ ? videoHost_->videoOutput() : nullptr;
}

// Needs a non-null videoHost_, which both callers check. The members are cleared before the window
// is closed, so code reached during the closing sees no window.
void DesktopWallpaperService::closeVideoHost()
{
    WallpaperVideoWindow* window = std::exchange(videoHost_, nullptr);
    videoWidget_ = nullptr;
    videoWindows_->closeVideoWindow(*window);
}

bool DesktopWallpaperService::embedIntoDesktop(QString& error)
{
    // The desktop is dumped on the first attempt and again on each attempt that follows a failed
    // one, so repeated successful embeddings add nothing to the log.
    if (!diagnosticsDumped_ || lastEmbedFailed_) {
        diagnosticsDumped_ = true;
        dumpDesktopDiagnostics("embedIntoDesktop");
    }
    QWindow* child = videoHost_->nativeWindow();
    hostInfo_ = FindDesktopHost(true);
    writeLog(LogInfo, kTag,
             "embedIntoDesktop: host=%p kind=%s defView=%p siblingOfDefView=%d, video_hwnd=%p",
             reinterpret_cast<void*>(static_cast<quintptr>(hostInfo_.host)),
             desktopHostKindText(hostInfo_.kind),
             reinterpret_cast<void*>(static_cast<quintptr>(hostInfo_.defView)),
             hostInfo_.siblingOfDefView, reinterpret_cast<void*>(child ? child->winId() : 0));
    if (hostInfo_.host == WindowHandle::none) {
        writeLog(LogWarning, kTag,
                 "embedIntoDesktop: 未找到桌面壁纸层宿主, 放弃动态壁纸（将降级静态）");
        error = QStringLiteral("未找到桌面壁纸层，无法设置动态壁纸");
        lastEmbedFailed_ = true;
        return false;
    }
    if (!child || !ReparentToDesktop(*child, hostInfo_)) {
        writeLog(LogWarning, kTag, "embedIntoDesktop: 嵌入桌面失败（将降级静态）");
        error = QStringLiteral("动态壁纸窗口嵌入桌面失败");
        lastEmbedFailed_ = true;
        return false;
    }
    // The window is parented first, then placed and shown, and ordered against the icons last,
    // because showing it can change its place in the stack.
    const QScreen* screen = QGuiApplication::primaryScreen();
    videoHost_->placeOn(screen ? screen->geometry() : QRect());
    videoHost_->showOnDesktop();
    FillPrimaryMonitor();
    if (hostInfo_.siblingOfDefView)
        PlaceAboveIcons(*child, hostInfo_);
    const bool hostValid = platform::windowExists(hostInfo_.host);
    const QRect geometry = videoHost_->placement();
    writeLog(LogInfo, kTag,
             "embedIntoDesktop: after embed, hostValid=%d, iconLayerRefreshed=%d, videoVisible=%d, "
             "geometry=%dx%d@(%d,%d)",
             hostValid, 0, videoHost_->isShowing(), geometry.width(), geometry.height(),
             geometry.x(), geometry.y());
    // This check decides the outcome; the result of PlaceAboveIcons is not looked at. Clearing
    // lastEmbedFailed_ also ends the retries of checkDesktopHost.
    if (VerifyEmbedded(*child, hostInfo_.host)) {
        lastEmbedFailed_ = false;
        return true;
    }
    writeLog(LogWarning, kTag, "embedIntoDesktop: 嵌入后校验失败（将降级静态）");
    error = QStringLiteral("动态壁纸窗口未能显示在桌面");
    lastEmbedFailed_ = true;
    return false;
}

void DesktopWallpaperService::FillPrimaryMonitor()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!videoHost_ || !screen)
        return;
    // Every layer here is a top-level window in the desktop's own coordinates, so the window
    // covers the primary monitor through its ordinary geometry, embedded or not.
    videoHost_->placeOn(screen->geometry());
    const QRect geometry = videoHost_->placement();
    // Used for the log only: placement() is in device-independent pixels, so 1920x1080 at a ratio
    // of 1.5 is logged as a native 2880x1620.
    const qreal ratio = screen->devicePixelRatio();
    writeLog(LogInfo, kTag,
             "updateVideoHostGeometry(embed): nativeRect=%dx%d@(%ld,%ld), qtGeometry=%dx%d@(%d,%d)",
             qRound(geometry.width() * ratio), qRound(geometry.height() * ratio),
             static_cast<long>(qRound(geometry.x() * ratio)),
             static_cast<long>(qRound(geometry.y() * ratio)), geometry.width(), geometry.height(),
             geometry.x(), geometry.y());
}

void DesktopWallpaperService::trackPrimaryScreen(QScreen* screen)
{
    // The previous screen is let go first, so that only the primary screen moves the window.
    // Disconnecting a connection that was never made does nothing, which covers the first call.
    disconnect(geometryConnection_);
    disconnect(dpiConnection_);
    if (!screen)
        return;
    geometryConnection_ = connect(screen, &QScreen::geometryChanged, this,
                                  &DesktopWallpaperService::FillPrimaryMonitor);
    dpiConnection_ = connect(screen, &QScreen::logicalDotsPerInchChanged, this,
                             &DesktopWallpaperService::FillPrimaryMonitor);
}

void DesktopWallpaperService::checkDesktopHost()
{
    // The timer stops itself when no window is left, for instance after a rebuild that could not
    // open one. ensureVideoHost starts it again with the next embedded window.
    if (!videoHost_) {
        if (embedCheckTimer_)
            embedCheckTimer_->stop();
        return;
    }
    const DesktopHostInfo info = FindDesktopHost(false);
    const bool alive = platform::windowExists(platform::windowHandle(*videoHost_->nativeWindow()));
    // The icon view is part of the layout here: a desktop that restarts brings a new one, and the
    // window manager may stack a new or a freshly shown window above the icons.
    const WindowHandle video = platform::windowHandle(*videoHost_->nativeWindow());
    // With a known host, a change means that the host is gone, the icon view is another one, or
    // the video is no longer stacked below the icons. Without one, it means that a host has now
    // turned up.
    const bool hostChanged = hostInfo_.host != WindowHandle::none
                                 ? !platform::windowExists(hostInfo_.host)
                                       || info.defView != hostInfo_.defView
                                       || (info.defView != WindowHandle::none
                                           && !platform::isStackedBelow(video, info.defView))
                                 : info.host != WindowHandle::none;
    // Tested before any re-embedding, as a destroyed native window cannot be given a new parent
    // and has to be opened anew.
    if (!alive) {
        writeLog(LogInfo, kTag, "desktop wallpaper: host window destroyed by Explorer, rebuilding");
        rebuildVideoHost();
        return;
    }
    // After a failed embedding the attempt is repeated at every tick, even if the desktop looks
    // the same, until VerifyEmbedded succeeds.
    if (!lastEmbedFailed_ && !hostChanged)
        return;
    writeLog(LogInfo, kTag, "desktop wallpaper: desktop host changed, re-embedding video window");
    // Stored even if the embedding below fails, so the next tick compares with the desktop as it
    // is now.
    hostInfo_ = info;
    QWindow* child = videoHost_->nativeWindow();
    if (child && info.host != WindowHandle::none && ReparentToDesktop(*child, info)) {
        FillPrimaryMonitor();
        if (info.siblingOfDefView)
            PlaceAboveIcons(*child, info);
        lastEmbedFailed_ = !VerifyEmbedded(*child, info.host);
    } else {
        lastEmbedFailed_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            videoHost_->placeOn(screen->geometry());
    }
}

// Replaces only the window. The controller, its source and any pending request are kept, so a
// callback that still waits for playback can be answered afterwards.
void DesktopWallpaperService::rebuildVideoHost()
{
    // The controller must drop the output while the old window, which owns it, still exists.
    if (videoController_)
        videoController_->clearVideoOutput();
    // The old window is gone from the desktop before the new one is embedded.
    if (videoHost_)
        closeVideoHost();
    hostInfo_ = {};
    createVideoHost();
    QString error;
    if (!videoHost_)
        error = QStringLiteral("创建动态壁纸窗口失败");
    if (videoHost_ && embedIntoDesktop(error)) {
        if (videoController_) {
            videoController_->setVideoOutput(videoWidget_);
            // Playback resumes only where there is a source and the controller has not gone into
            // its fallback.
            if (!videoController_->source().isEmpty() && !videoController_->inFallback())
                videoController_->play();
        }
    } else {
        writeLog(LogWarning, kTag, "desktop wallpaper: rebuild video host failed: %s",
                 utf8(error).constData());
    }
}

void DesktopWallpaperService::onVideoPlaybackStarted(quint64 epoch)
{
    if (!videoController_ || epoch != controllerEpoch_)
        return;
    // A repeated start signal ends here too: the first one reset pendingGeneration_ to 0, while
    // generation_ is at least 1.
    if (generation_ != pendingGeneration_ || videoController_->source() != pendingSource_)
        return;
    videoState_ = Playing;
    Done done = std::move(pendingCallback_);
    // Cleared before the callback runs, because the callback may call applySkin and its new
    // pending request would otherwise be wiped.
    clearPending();
    try {
        if (done)
            done(true, kSet);
    } catch (...) {
        writeLog(LogWarning, kTag, "desktop video playbackStarted handler exception");
    }
}

void DesktopWallpaperService::onVideoPlaybackFailed(quint64 epoch)
{
    if (!videoController_ || epoch != controllerEpoch_)
        return;
    try {
        // A match means that playback never started for the current request, so its picture takes
        // over. After a successful start nothing is pending, and a later failure only resets the
        // state below.
        if (generation_ == pendingGeneration_ && videoController_->source() == pendingSource_) {
            writeLog(LogWarning, kTag, "desktop video wallpaper failed");
            degradeToStaticWallpaper(generation_);
            return;
        }
        writeLog(LogWarning, kTag,
                 "desktop video wallpaper playbackFailed (runtime, pending cleared): source=%s "
                 "state=%d fallback=%d",
                 utf8(videoController_->source()).constData(), videoState_,
                 videoController_->inFallback());
        // A video that stopped is no longer playing: the same skin asked for again starts it
        // afresh instead of being reported as set.
        videoState_ = Idle;
    } catch (...) {
        writeLog(LogWarning, kTag, "desktop video playbackFailed handler exception");
    }
}

void DesktopWallpaperService::degradeToStaticWallpaper(quint64 generation)
{
    if (generation != generation_)
        return;
    // Callback and skin are taken out first, since stopVideoWallpaper clears the pending fields
    // through releaseVideoController.
    Done done = std::move(pendingCallback_);
    const WallpaperSkin skin = pendingSkin_;
    pendingCallback_ = nullptr;
    pendingSource_.clear();
    pendingSkin_ = {};
    pendingGeneration_ = 0;
    if (skin.fallbackImage.isEmpty()) {
        writeLog(LogWarning, kTag, "degradeToStaticWallpaper 前置条件不满足: bgPic 为空, skinId=%s",
                 utf8(skin.skinId).constData());
        stopVideoWallpaper();
        if (done)
            done(false, kFailed);
        return;
    }
    stopVideoWallpaper();
    // Carries only the id and the fallback as its image. The generation is passed on unchanged, so
    // a newer request still supersedes this picture.
    WallpaperSkin picture;
    picture.skinId = skin.skinId;
    picture.image = skin.fallbackImage;
    applyImageWallpaper(picture, generation, [done](bool ok, const QString& message) {
        try {
            if (done)
                done(ok, ok ? kStaticFallback : message);
        } catch (...) {
            writeLog(LogWarning, kTag, "desktop wallpaper static fallback callback exception");
        }
    });
}

void DesktopWallpaperService::applyImageWallpaper(const WallpaperSkin& skin, quint64 generation,
                                                  Done done)
{
    auto* job = new SkinWallpaperHelper(this);
    // Set before the job starts: with an empty image address the helper calls back within
    // applyToDesktop, and the callback compares itself with staticJob_.
    staticJob_ = job;
    const QPointer<DesktopWallpaperService> self(this);
    const QPointer<SkinWallpaperHelper> jobRef(job);
    job->applyToDesktop(skin, [self, jobRef, generation, done](bool ok, const QString& message) {
        // Deferred, because the callback may be running inside the job's own applyToDesktop.
        if (jobRef)
            jobRef->deleteLater();
        if (!self) {
            writeLog(LogWarning, kTag,
                     "applyImageWallpaper 回调时 service/helper 已析构, 结果丢弃");
            return;
        }
        const bool same = self->staticJob_ == jobRef;
        if (same)
            self->staticJob_ = nullptr;
        // Both must hold: this is still the current job, and no request has come since. Otherwise
        // the result is logged and the callback is not run.
        if (same && self->generation_ == generation) {
            if (done)
                done(ok, message);
            return;
        }
        writeLog(LogWarning, kTag,
                 "applyImageWallpaper 结果被丢弃(代次竞争): 当前代次=%llu, 本次代次=%llu, "
                 "helper相同=%d, ok=%d, msg=%s",
                 static_cast<unsigned long long>(self->generation_),
                 static_cast<unsigned long long>(generation), same, ok, utf8(message).constData());
    });
}

}
