/*
 * Joins screen-recording consent, window capture, the upload loop and speech clips behind the
 * interface the play session uses. Capture and detection each check the consent before they start,
 * and onStatusChanged ends both when it is withdrawn. The upload loop and the speech clips draw on
 * the same borrowed capturer, so the session finds a window, starts capture on it and then has
 * frames for detection and for clips.
 */
#include "vision/GameVision.h"

#include "core/log/Log.h"
#include "vision/capture/FindGameWindow.h"
#include "vision/capture/WindowCapturer.h"
#include "vision/clips/SpeechVideoWindowController.h"
#include "vision/consent/ScreenRecordPermissionManager.h"
#include "vision/upload/ScreenCaptureUpload.h"

#include <QPointer>

namespace lumiaro::vision {

namespace {

constexpr char kTag[] = "GameVision";

/// Capture levels 0 to 3 land in the program's log at 1 to 4, under one tag.
void captureLogSink(int level, const char* tag, const char* text)
{
    if (level < 0 || level > 3)
        return;
    writeLog(level + 1, "Wgc", "[%s] %s", tag, text);
}

}

void installCaptureLogSink()
{
    wgc::setLogSink(captureLogSink);
}

GameVision::GameVision(const buddy::BuddyPlayStatus& play,
                       ScreenRecordPermissionManager& permission, wgc::WindowCapturer& capturer,
                       QObject* parent, std::chrono::milliseconds uploadDeadline)
    : QObject(parent)
    , m_permission(permission)
    , m_capturer(capturer)
    , m_upload(std::make_unique<ScreenCaptureUpload>(play, capturer, nullptr, uploadDeadline))
    , m_clips(new video::SpeechVideoWindowController(this))
{
    installCaptureLogSink();
    connect(&m_permission, &ScreenRecordPermissionManager::statusChanged, this,
            &GameVision::onStatusChanged);
}

GameVision::~GameVision()
{
    // The uploads end before the capturer they read from. The capturer is only borrowed and
    // outlives this object, so it would go on recording if it were not stopped here.
    m_upload->stopDetect();
    m_capturer.stop();
}

void GameVision::setRoomSource(UploadRoomSource source)
{
    m_upload->setRoomSource(std::move(source));
}

void GameVision::takeGameData(const QJsonObject& snapshot)
{
    m_upload->takeGameData(snapshot);
}

void GameVision::requestPermission(const QString& gameId, QObject* context,
                                   std::function<void(buddy::PermissionStatus)> done)
{
    m_permission.requestPermission(gameId,
                                   [context = QPointer<QObject>(context),
                                    done = std::move(done)](buddy::PermissionStatus status) {
                                       // The answer may come after the asker is gone. The guarded
                                       // pointer then reads null and the callback is dropped, so a
                                       // null context also means no answer.
                                       if (context && done)
                                           done(status);
                                   });
}

platform::WindowHandle GameVision::findGameWindow(int gameId)
{
    return FindGameWindow(gameId);
}

int GameVision::startCapture(platform::WindowHandle window)
{
    // Checked at each start, since consent may have been withdrawn after it was requested. The
    // caller gets the same code as for a failed session; only the log tells the two apart.
    if (m_permission.screenRecordStatus() != buddy::PermissionStatus::Granted) {
        writeLog(LogWarning, kTag, "录屏权限未授权，不启动采集");
        return int(wgc::CaptureError::SessionFailed);
    }
    const wgc::CaptureError result = m_capturer.start(window);
    if (result != wgc::CaptureError::Ok)
        writeLog(LogWarning, kTag, "ensureCapturer: start failed: %s",
                 wgc::captureErrorName(int(result)));
    return int(result);
}

void GameVision::stopCapture()
{
    m_capturer.stop();
}

bool GameVision::captureRunning() const
{
    return m_capturer.isActive();
}

void GameVision::startDetect(int gameId, const QString& commonBundlePath,
                             const QString& gameBundlePath, const QString& bundleKey,
                             const QString& bundleVersion)
{
    // Nothing is returned, so a refusal shows only in the log.
    if (m_permission.screenRecordStatus() != buddy::PermissionStatus::Granted) {
        writeLog(LogWarning, kTag, "录屏权限未授权，不启动检测");
        return;
    }
    m_upload->startDetect(gameId, commonBundlePath, gameBundlePath, bundleKey, bundleVersion);
}

void GameVision::stopDetect()
{
    m_upload->stopDetect();
}

std::vector<buddy::SpeechVideoChunk> GameVision::takeSpeechVideo()
{
    std::vector<buddy::SpeechVideoChunk> chunks;
    // Takes the pending frames and moves their data out rather than copying it. captureTimeMs
    // receives the start of the speech, not the time of the frame itself, which travels in
    // wallTimeMs.
    for (video::PendingVideoFrame& frame : m_clips->takePendingFrames())
        chunks.push_back({.h264 = std::move(frame.h264),
                          .jpeg = std::move(frame.jpeg),
                          .wallTimeMs = frame.wallTimeMs,
                          .event = frame.event,
                          .captureTimeMs = frame.speechStartMs});
    return chunks;
}

void GameVision::resetSpeechVideo()
{
    m_clips->resetSession();
}

void GameVision::onSpeechStart(const QString& gameId)
{
    // The clip's frames travel with the notice, shared with the capture's ring.
    m_clips->onSpeechStart(
        gameId, m_capturer.newestFrames(video::SpeechVideoWindowController::kFramesPerClip));
}

void GameVision::onStatusChanged(buddy::PermissionStatus status)
{
    // Any status other than Granted counts as withdrawn.
    if (status == buddy::PermissionStatus::Granted)
        return;
    writeLog(LogInfo, kTag, "录屏权限已撤销，停止采集与上传");
    // The same order as in the destructor, uploads before capture. The clips hold frames too, so
    // their session is reset as well.
    m_upload->stopDetect();
    m_capturer.stop();
    m_clips->resetSession();
}

}
