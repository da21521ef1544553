#pragma once

#include "game/session/PlayVision.h"
#include "vision/upload/UploadRoom.h"

#include <QJsonObject>
#include <QObject>

#include <chrono>
#include <memory>

namespace lumiaro::buddy {
class BuddyPlayStatus;
}

namespace wgc {
class WindowCapturer;
}

namespace lumiaro::video {
class SpeechVideoWindowController;
}

namespace lumiaro::vision {

class ScreenCaptureUpload;
class ScreenRecordPermissionManager;

/// Writes the capturer's lines into the program's log under "Wgc"; the game vision does it when
/// it is made.
void installCaptureLogSink();

/// The game vision as the play session asks for it: the consent, the window and its capture,
/// the upload loop and the clips around speech. Revoking the consent stops capture and uploads
/// at once. GUI thread.
class GameVision : public QObject, public buddy::PlayVision {
    Q_OBJECT

public:
    /// Uploads for the session of `play`, as far as `permission` allows, from the frames of
    /// `capturer`; all three must outlive it.
    GameVision(const buddy::BuddyPlayStatus& play, ScreenRecordPermissionManager& permission,
               wgc::WindowCapturer& capturer, QObject* parent = nullptr,
               std::chrono::milliseconds uploadDeadline = std::chrono::seconds(30));
    ~GameVision() override;

    void setRoomSource(UploadRoomSource source);
    void takeGameData(const QJsonObject& snapshot);

    void requestPermission(const QString& gameId, QObject* context,
                           std::function<void(buddy::PermissionStatus)> done) override;
    platform::WindowHandle findGameWindow(int gameId) override;
    int startCapture(platform::WindowHandle window) override;
    void stopCapture() override;
    bool captureRunning() const override;
    void startDetect(int gameId, const QString& commonBundlePath, const QString& gameBundlePath,
                     const QString& bundleKey, const QString& bundleVersion) override;
    void stopDetect() override;
    void resetSpeechVideo() override;
    void onSpeechStart(const QString& gameId) override;
    std::vector<buddy::SpeechVideoChunk> takeSpeechVideo() override;

    video::SpeechVideoWindowController& clips() const { return *m_clips; }
    ScreenCaptureUpload& upload() const { return *m_upload; }

private:
    void onStatusChanged(buddy::PermissionStatus status);

    ScreenRecordPermissionManager& m_permission;
    wgc::WindowCapturer& m_capturer;
    std::unique_ptr<ScreenCaptureUpload> m_upload;
    video::SpeechVideoWindowController* m_clips = nullptr;
};

}
