#pragma once

#include "vision/upload/UploadRoom.h"

#include <QJsonObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>

namespace lumiaro::buddy {
class BuddyPlayStatus;
}

namespace wgc {
class WindowCapturer;
}

namespace lumiaro::vision {

class GameVisionWorker;

/// Owns the thread of the game vision worker and starts and stops its loop. GUI thread.
class ScreenCaptureUpload : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kUploadDeadline{30'000};

    /// Uploads for the session of `play` from the frames of `capturer`, which must both outlive
    /// it; its worker reads them.
    ScreenCaptureUpload(const buddy::BuddyPlayStatus& play, wgc::WindowCapturer& capturer,
                        QObject* parent = nullptr,
                        std::chrono::milliseconds uploadDeadline = kUploadDeadline);
    ~ScreenCaptureUpload() override;

    /// Where the uploads go; read while a loop runs, and handed to the worker when it changes.
    void setRoomSource(UploadRoomSource source);
    /// Hands the worker one snapshot of the game data.
    void takeGameData(const QJsonObject& snapshot);

    /// Waits until the loop has started on the worker's thread.
    void startDetect(int gameId, const QString& commonGcm, const QString& gameGcm,
                     const QString& aesKeyHex, const QString& version);
    /// Waits until the loop has stopped; from its first moment no frame of the loop is sent.
    /// Harmless when none runs.
    void stopDetect();
    /// May be read from any thread.
    bool looping() const { return m_looping; }

private:
    void refreshRoom();

    QThread m_thread;
    GameVisionWorker* m_worker = nullptr;
    std::atomic<bool> m_looping{false};
    UploadRoomSource m_roomSource;
    UploadRoom m_room;
    QTimer m_roomTimer;
};

}
