/*
 * Drives the upload worker from the GUI thread and owns the thread it runs on. Game data and room
 * changes are queued to the worker without waiting, while starting and stopping the loop block
 * until the worker has done it. A timer polls the room source during a loop, and the worker hears
 * of a room only when it differs from the last one.
 */
#include "vision/upload/ScreenCaptureUpload.h"

#include "core/log/Log.h"
#include "vision/upload/GameVisionWorker.h"

#include <QMetaObject>

namespace lumiaro::vision {

namespace {

constexpr char kTag[] = "ScreenCaptureUpload";
/// How often the room is looked at while a loop runs; the room rarely changes during play.
constexpr std::chrono::milliseconds kRoomRefresh{1000};

}

ScreenCaptureUpload::ScreenCaptureUpload(const buddy::BuddyPlayStatus& play,
                                         wgc::WindowCapturer& capturer, QObject* parent,
                                         std::chrono::milliseconds uploadDeadline)
    : QObject(parent)
    , m_worker(new GameVisionWorker(play, capturer, uploadDeadline))
{
    m_thread.setObjectName(QStringLiteral("GameVisionWorker"));
    m_worker->moveToThread(&m_thread);
    // The worker has no parent, since an object with one cannot change threads; it is deleted on
    // its own thread as that thread finishes.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::InheritPriority);
    m_roomTimer.setInterval(kRoomRefresh);
    connect(&m_roomTimer, &QTimer::timeout, this, &ScreenCaptureUpload::refreshRoom);
}

ScreenCaptureUpload::~ScreenCaptureUpload()
{
    // The loop must stop while the thread's event loop still runs, because stopping waits for a
    // slot there.
    stopDetect();
    m_thread.quit();
    m_thread.wait();
}

void ScreenCaptureUpload::setRoomSource(UploadRoomSource source)
{
    m_roomSource = std::move(source);
}

void ScreenCaptureUpload::takeGameData(const QJsonObject& snapshot)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, snapshot] { worker->setGameData(snapshot); },
        Qt::QueuedConnection);
}

void ScreenCaptureUpload::refreshRoom()
{
    const UploadRoom room = m_roomSource ? m_roomSource() : UploadRoom{};
    if (room == m_room)
        return;
    m_room = room;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, room] { worker->setRoom(room); }, Qt::QueuedConnection);
}

void ScreenCaptureUpload::startDetect(int gameId, const QString& commonGcm, const QString& gameGcm,
                                      const QString& aesKeyHex, const QString& version)
{
    if (m_looping) {
        writeLog(LogInfo, kTag, "检测循环已在运行，忽略重复 startDetect");
        return;
    }
    m_looping = true;
    // Queued ahead of the start call, so the worker knows its room before the first frame.
    refreshRoom();
    m_roomTimer.start();
    QMetaObject::invokeMethod(
        m_worker,
        [=, worker = m_worker] {
            worker->startLoop(gameId, commonGcm, gameGcm, aesKeyHex, version);
        },
        Qt::BlockingQueuedConnection);
}

void ScreenCaptureUpload::stopDetect()
{
    if (!m_looping)
        return;
    // Told before the wait: the frame the worker is encoding now is no longer sent.
    m_worker->requestStop();
    m_looping = false;
    m_roomTimer.stop();
    // A blocking call to a thread that no longer runs would never return.
    if (m_thread.isRunning())
        QMetaObject::invokeMethod(m_worker, &GameVisionWorker::stopLoop,
                                  Qt::BlockingQueuedConnection);
    writeLog(LogInfo, kTag, "停止检测");
}

}
