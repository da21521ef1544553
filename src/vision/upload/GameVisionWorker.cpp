/*
 * Turns captured frames into uploads on the worker's own thread. The capturer's callback only
 * queues a tick; the tick handler thins the ticks out, holds back while an earlier upload is
 * unanswered, and passes the frame on to be checked, encoded, recognised and sent. At most one
 * upload is waited for at a time, and its answer or the deadline frees the next. Room and game
 * data arrive through slots on the same thread and need no lock, while the stop flag and the frame
 * interval are atomic because other threads set them.
 */
#include "vision/upload/GameVisionWorker.h"

#include "core/log/Log.h"
#include "game/BuddyPlayFileSaveHelper.h"
#include "game/BuddyPlayStatus.h"
#include "net/NyoPbRequest.h"
#include "proto/e_common.pb.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"
#include "ui/codec/JpegUtils.h"
#include "vision/capture/WindowCapturer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMap>
#include <QMetaObject>

namespace lumiaro::vision {

namespace {

constexpr char kTag[] = "GameVisionWorker";
constexpr int kDefaultFrameInterval = 2;
constexpr qint64 kSnapshotPastS = 10;
constexpr qint64 kSnapshotFutureS = 5;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// One function object shared by all workers. It has no lock, so it must be set while no worker is
// building an upload.
std::function<void()>& uploadStepForTesting()
{
    static std::function<void()> step;
    return step;
}

}

std::atomic<int> GameVisionWorker::s_frameInterval = kDefaultFrameInterval;

void GameVisionWorker::setFrameInterval(int interval)
{
    // Zero and negative intervals are ignored and the earlier value stays in force.
    if (interval > 0)
        s_frameInterval = interval;
}

int GameVisionWorker::frameInterval()
{
    return s_frameInterval;
}

void GameVisionWorker::setUploadStepForTesting(std::function<void()> step)
{
    uploadStepForTesting() = std::move(step);
}

GameVisionWorker::GameVisionWorker(const buddy::BuddyPlayStatus& play,
                                   wgc::WindowCapturer& capturer,
                                   std::chrono::milliseconds uploadDeadline)
    : m_play(play)
    , m_capturer(capturer)
    , m_uploadDeadline(uploadDeadline)
{
}

GameVisionWorker::~GameVisionWorker()
{
    // The callback is taken back only if this worker's loop still runs, so destroying an idle
    // worker leaves the capturer alone.
    if (m_detecting)
        m_capturer.setFrameCallback({});
    if (m_request)
        m_request->deleteLater();
}

void GameVisionWorker::startLoop(int gameId, const QString& commonGcm, const QString& gameGcm,
                                 const QString& aesKeyHex, const QString& version)
{
    // Created here and not in the constructor, because a QObject belongs to the thread that
    // creates it and this slot runs on the worker's thread. Later loops use the same object.
    if (!m_request)
        m_request = new NyoPbRequest;
    // The recogniser keeps the bundles of an earlier loop when this one brings none or another
    // game's that it cannot take: only a loop that prepared it recognises.
    m_recognising = false;
    if (!commonGcm.isEmpty() && !gameGcm.isEmpty() && !aesKeyHex.isEmpty() && !version.isEmpty())
        m_recognising = m_recognizer.prepare(gameId, commonGcm, gameGcm, aesKeyHex, version);
    else
        writeLog(LogInfo, kTag, "加密包参数为空，跳过本地识别 gameId=%d", gameId);
    m_detecting = true;
    // The stop request of an earlier loop has to be lifted here, or the tick handler would drop
    // every frame of this one.
    m_stopRequested = false;
    QPointer<GameVisionWorker> self(this);
    m_capturer.setFrameCallback([self](const std::shared_ptr<const wgc::CapturedFrame>& frame) {
        // The frame is shared, not copied; the worker's thread reads it when the tick arrives.
        if (GameVisionWorker* worker = self.data())
            QMetaObject::invokeMethod(
                worker, [worker, frame] { worker->onFrameTick(frame); }, Qt::QueuedConnection);
    });
    writeLog(LogInfo, kTag, "启动截图上传循环 gameId=%d local_recog=%d", gameId,
             recognising() ? 1 : 0);
}

void GameVisionWorker::stopLoop()
{
    // No new ticks are queued after this. Those already waiting in the event queue still arrive,
    // and the handler drops them because `m_detecting` is false.
    m_capturer.setFrameCallback({});
    m_detecting = false;
    // Old game data must not go out with the first frames of the next loop. The room, the request
    // object and the loaded bundles are kept.
    m_pbzSnapshot = QJsonObject();
    writeLog(LogInfo, kTag, "停止检测");
}

void GameVisionWorker::setRoom(const UploadRoom& room)
{
    m_room = room;
}

void GameVisionWorker::setGameData(const QJsonObject& snapshot)
{
    m_pbzSnapshot = snapshot;
}

bool GameVisionWorker::recognising() const
{
    return m_recognising && m_recognizer.ready();
}

bool GameVisionWorker::uploadStuck() const
{
    return m_uploadInFlight && m_inFlightSince.isValid()
           && m_inFlightSince.durationElapsed() >= m_uploadDeadline;
}

void GameVisionWorker::uploadAnswered(quint64 upload)
{
    // If upload 1 passes its deadline and upload 2 is sent, a late answer to 1 finds the count at
    // 2 and changes nothing, so upload 2 still holds the next one back.
    if (upload == m_uploadCount)
        m_uploadInFlight = false;
}

void GameVisionWorker::onFrameTick(const std::shared_ptr<const wgc::CapturedFrame>& frame)
{
    if (!m_detecting || m_stopRequested)
        return;
    const int interval = frameInterval();
    // The counter stops at the interval. With 2, the first tick raises it to 1 and returns, the
    // second raises it to 2 and goes on. If an upload is still in flight it stays at 2, so the
    // first tick after the answer is used at once.
    if (m_frameCounter < interval) {
        ++m_frameCounter;
        if (m_frameCounter < interval)
            return;
    }
    if (uploadStuck()) {
        // An answer that never comes would otherwise stop the uploads for good.
        writeLog(LogWarning, kTag, "AQ链路UploadData 超时未回包，放弃等待");
        m_uploadInFlight = false;
    }
    if (m_uploadInFlight)
        return;
    // Reset before the attempt and whatever its outcome, so a frame that is skipped below also
    // costs a full interval before the next try.
    m_frameCounter = 0;
    detectAndUpload(frame.get());
}

void GameVisionWorker::detectAndUpload(const wgc::CapturedFrame* frame)
{
    // The upload names the session read here, the one this check saw; only the last check
    // before sending reads the play session again.
    const buddy::BuddyPlayStatus::Session session = m_play.session();
    if (session.gameId.isEmpty()) {
        writeLog(LogInfo, kTag, "当前没有陪玩游戏，跳过检测");
        return;
    }
    wgc::WindowCapturer& capturer = m_capturer;
    if (!capturer.isActive()) {
        writeLog(LogWarning, kTag, "WGC 采集器未运行，跳过检测");
        return;
    }
    if (!frame || frame->width <= 0 || frame->height <= 0 || frame->bgra.empty()) {
        writeLog(LogWarning, kTag, "WGC 缓冲区尚无可用帧");
        return;
    }
    // False means nothing was sent: no answer will come, so the next attempt must not wait for
    // one. The deadline runs from here, after encoding and recognition.
    m_uploadInFlight = uploadImageInternal(*frame, session);
    if (m_uploadInFlight)
        m_inFlightSince.start();
}

void GameVisionWorker::attachGameData(QMap<QString, QString>& ext)
{
    if (m_pbzSnapshot.isEmpty())
        return;
    // A snapshot without a sampling time reads as 0, which makes it far too old to be used.
    const qint64 sampled = m_pbzSnapshot.value("sampled_at_s").toInteger(0);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString state = m_pbzSnapshot.value("state").toString();
    const qint64 age = now - sampled;
    // With `now` at 1000, samples from 990 to 1005 are accepted; the future side allows for clocks
    // that differ slightly. A snapshot that is too old, too far ahead or in the error state is
    // cleared, so later frames do not test it again.
    if (age >= -kSnapshotFutureS && age <= kSnapshotPastS && state != QLatin1String("error"))
        ext.insert("PhantomBladeZero",
                   QString::fromUtf8(QJsonDocument(m_pbzSnapshot).toJson(QJsonDocument::Compact)));
    else
        m_pbzSnapshot = QJsonObject();
}

// Returns true only when the request has been handed over and one of the two callbacks is to
// release the next upload. Every earlier exit returns false.
bool GameVisionWorker::uploadImageInternal(const wgc::CapturedFrame& frame,
                                           const buddy::BuddyPlayStatus::Session& session)
{
    if (m_room.roomId.isEmpty() || m_room.agentId.isEmpty()) {
        writeLog(LogInfo, kTag, "uploadImage: roomId 或 agentId 为空，跳过上传");
        return false;
    }
    if (!m_request) {
        writeLog(LogWarning, kTag, "uploadImage: NyoPbRequest 未初始化，跳过上传");
        return false;
    }
    // Both callbacks get a copy of this running timer and subtract the encoding time, so the
    // upload time they log covers everything after encoding, recognition included.
    QElapsedTimer timer;
    timer.start();
    const QByteArray jpeg = JpegUtils::encodeBgra(frame.bgra.data(), frame.width, frame.height);
    const qint64 encodeMs = timer.elapsed();
    if (jpeg.isEmpty()) {
        writeLog(LogWarning, kTag, "uploadImage: JPG 编码失败");
        return false;
    }
    nexo::qz::e_proxy::UploadDataReq request;
    if (!session.id.isEmpty())
        request.set_session_id(utf8(session.id));
    request.set_room_id(utf8(m_room.roomId));
    request.set_agent_id(utf8(m_room.agentId));
    QMap<QString, QString> ext;
    if (session.startTimeMs != 0)
        ext.insert("session_start_time", QString::number(session.startTimeMs));
    if (frame.wallTimeMs != 0)
        ext.insert("payload_time", QString::number(frame.wallTimeMs));
    attachGameData(ext);
    if (recognising()) {
        QByteArray result;
        const bool ok = m_recognizer.recognize(frame.bgra.data(), frame.bgra.size(), frame.width,
                                               frame.height, result);
        writeLog(LogInfo, kTag, "grsdk 识别 %dx%d ok=%d", frame.width, frame.height, ok ? 1 : 0);
        // A failed recognition does not hold the picture back; the upload just goes without this
        // entry.
        if (ok)
            ext.insert("gameRecogResult", QString::fromUtf8(result));
    }
    for (auto entry = ext.cbegin(); entry != ext.cend(); ++entry)
        (*request.mutable_ext_info())[utf8(entry.key())] = utf8(entry.value());
    nexo::qz::common::PayloadDataItem* item = request.add_datas();
    item->set_payload_type(nexo::qz::common::PAYLOAD_DATA_TYPE_IMAGE);
    item->mutable_image()->set_image_type(nexo::qz::common::PAYLOAD_IMAGE_TYPE_JPG);
    item->mutable_image()->set_image_data(jpeg.constData(), size_t(jpeg.size()));
    if (const std::function<void()>& step = uploadStepForTesting())
        step();
    // The loop may have been stopped while the frame was encoded and recognised: play ended or
    // the consent was withdrawn. Such a frame stays here.
    if (m_stopRequested) {
        writeLog(LogInfo, kTag, "检测已停止，丢弃待上传帧");
        return false;
    }
    // Play can end before anyone asks the loop to stop, so this is checked apart from the stop
    // flag. The request itself keeps the session read before encoding.
    if (m_play.currentGameId().isEmpty()) {
        writeLog(LogInfo, kTag, "gameid is empty");
        return false;
    }
    buddy::BuddyPlayFileSaveHelper::saveJpg(jpeg, frame.wallTimeMs);
    const qint64 size = jpeg.size();
    const quint64 upload = ++m_uploadCount;
    // An answer may come after the worker is gone. The log lines use copied values only, and the
    // worker is touched only if it still exists.
    QPointer<GameVisionWorker> self(this);
    m_request->uploadData(
        request,
        [self, upload, timer, encodeMs, size](const nexo::qz::e_connect_server::Reply& reply) {
            const qint64 uploadMs = timer.elapsed() - encodeMs;
            // An answer with an error code is logged but still counts as an answer: it frees the
            // next upload, and this frame is not sent again.
            if (reply.fun_ret() != 0)
                writeLog(
                    LogWarning, kTag,
                    "AQ链路UploadData失败，错误码: %d 错误信息: %s，数据大小：%lld，编码耗时：%"
                    "lld，上传耗时：%lld",
                    reply.fun_ret(), reply.err_msg().c_str(), size, encodeMs, uploadMs);
            else
                writeLog(LogInfo, kTag,
                         "AQ链路UploadData，数据大小：%lld，编码耗时：%lld，上传耗时：%lld", size,
                         encodeMs, uploadMs);
            if (self)
                self->uploadAnswered(upload);
        },
        [self, upload, timer, encodeMs, size](int code, const QString& message) {
            writeLog(LogWarning, kTag,
                     "AQ链路UploadData失败: %d %s，数据大小：%lld，编码耗时：%lld，上传耗时：%lld",
                     code, qUtf8Printable(message), size, encodeMs, timer.elapsed() - encodeMs);
            if (self)
                self->uploadAnswered(upload);
        });
    return true;
}

}
