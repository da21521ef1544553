#pragma once

#include "game/BuddyPlayStatus.h"
#include "vision/recognise/GrsdkRecognizer.h"
#include "vision/upload/UploadRoom.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class NyoPbRequest;

namespace wgc {
struct CapturedFrame;
class WindowCapturer;
}

namespace lumiaro::vision {

/// Every `frameInterval` stored frames, while a loop runs: the newest frame as JPEG, with the
/// recognition result and the newest game data, uploaded to the room. Lives on a thread of its
/// own; everything it needs from the GUI is handed to it there.
class GameVisionWorker : public QObject {
    Q_OBJECT

public:
    /// An upload whose answer has not come within `uploadDeadline` no longer holds the next back.
    /// Uploads for the session of `play` from the frames of `capturer`, which must both outlive
    /// it; read from the worker's thread.
    GameVisionWorker(const buddy::BuddyPlayStatus& play, wgc::WindowCapturer& capturer,
                     std::chrono::milliseconds uploadDeadline);
    ~GameVisionWorker() override;

    /// Ticks counted for each detection; 2 unless the debug console changed it.
    static void setFrameInterval(int interval);
    static int frameInterval();

    /// Runs on the worker's thread once a frame's upload is built, just before the play session
    /// is read again; a test holds the thread there. None removes it.
    static void setUploadStepForTesting(std::function<void()> step);

    /// From any thread, before `stopLoop` is queued: the frame being encoded and the ticks
    /// waiting behind it are not sent. The next `startLoop` lifts it.
    void requestStop() { m_stopRequested = true; }

public slots:
    void startLoop(int gameId, const QString& commonGcm, const QString& gameGcm,
                   const QString& aesKeyHex, const QString& version);
    void stopLoop();
    void setRoom(const lumiaro::vision::UploadRoom& room);
    void setGameData(const QJsonObject& snapshot);
    /// One stored frame, as the capturer handed it over.
    void onFrameTick(const std::shared_ptr<const wgc::CapturedFrame>& frame);

private:
    void detectAndUpload(const wgc::CapturedFrame* frame);
    bool uploadImageInternal(const wgc::CapturedFrame& frame,
                             const buddy::BuddyPlayStatus::Session& session);
    void attachGameData(QMap<QString, QString>& ext);
    /// Whether this loop's uploads carry the recognition: its own bundles are loaded.
    bool recognising() const;
    bool uploadStuck() const;
    /// Called by an upload's answer: only the newest upload's answer frees the next one.
    void uploadAnswered(quint64 upload);

    const buddy::BuddyPlayStatus& m_play;
    wgc::WindowCapturer& m_capturer;
    const std::chrono::milliseconds m_uploadDeadline;
    bool m_detecting = false;
    std::atomic<bool> m_stopRequested{false};
    int m_frameCounter = 0;
    bool m_uploadInFlight = false;
    /// Counts the uploads sent; an answer that comes after its deadline belongs to an older one.
    quint64 m_uploadCount = 0;
    QElapsedTimer m_inFlightSince;
    QJsonObject m_pbzSnapshot;
    UploadRoom m_room;
    NyoPbRequest* m_request = nullptr;
    GrsdkRecognizer m_recognizer;
    /// The loop that runs prepared the recogniser for its game.
    bool m_recognising = false;

    static std::atomic<int> s_frameInterval;
};

}
