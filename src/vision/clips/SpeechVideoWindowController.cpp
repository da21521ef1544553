/*
 * Turns the newest captured frames into a short H.264 clip when the player starts to speak.
 * onSpeechStart queues one job on a worker thread, encodeLatestFrames encodes it, and
 * storePendingFrames posts the batch back to the controller's thread, where takePendingFrames
 * collects it. m_encoding admits one job at a time. m_generation cancels: each new job, reset or
 * destruction raises it, and work carrying an older number drops its result.
 */
#include "vision/clips/SpeechVideoWindowController.h"

#include "core/log/Log.h"
#include "platform/desktop/DesktopWindows.h"
#include "ui/codec/JpegUtils.h"
#include "vision/capture/FindGameWindow.h"
#include "vision/encode/H264ScreenEncoder.h"

#include <QDateTime>
#include <QMetaObject>
#include <QPointer>

#include <utility>

namespace lumiaro::video {

namespace {

constexpr char kTag[] = "VideoSendTrace";
constexpr char kConfigTag[] = "ProcessConfig";
// Limits the first wait only; after the warning the thread is awaited without limit.
constexpr int kStopWaitMs = 3000;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

std::function<void()>& encodeStepForTesting()
{
    static std::function<void()> step;
    return step;
}

qint64 sinceSpeech(qint64 now, qint64 speechStartMs)
{
    // Start 1000 and now 1250 give 250; -1 stands for no known start.
    return speechStartMs > 0 ? now - speechStartMs : -1;
}

}

SpeechVideoWindowController::SpeechVideoWindowController(QObject* parent)
    : QObject(parent)
{
}

SpeechVideoWindowController::~SpeechVideoWindowController()
{
    // Raised before the wait, so a running job gives up at its next frame.
    ++m_generation;
    stopVideoThread();
}

// The first rule with this id wins. Without a list or a match the defaults of VideoSettings apply.
VideoSettings SpeechVideoWindowController::videoConfig(int gameId)
{
    const QList<vision::GameWindowRule> rules = vision::gameWindowRules();
    const QByteArray id = QByteArray::number(gameId);
    if (!rules.isEmpty()) {
        for (const vision::GameWindowRule& rule : rules)
            if (rule.gameId == gameId) {
                writeLog(LogDebug, kConfigTag,
                         "GetVideoConfig: use remote video config for game=%s", id.constData());
                return {rule.targetWidth, rule.targetHeight, rule.targetFps};
            }
        writeLog(LogDebug, kConfigTag,
                 "GetVideoConfig: game=%s not found in remote list (size=%d), use default",
                 id.constData(), int(rules.size()));
    }
    writeLog(LogDebug, kConfigTag, "GetVideoConfig: use default video config");
    return {};
}

void SpeechVideoWindowController::onSpeechStart(const QString& gameId, Frames newest)
{
    // Noted before any check, so an ignored notice moves it too; storePendingFrames relies on
    // that.
    m_speechStartMs = nowMs();
    writeLog(LogInfo, kTag, "MSG_EVENT_START_SPEAKING 收到 T0=%lld ms", m_speechStartMs.load());
    if (gameId.isEmpty()) {
        writeLog(LogInfo, kTag, "陪玩游戏 ID 为空，忽略说话开始事件");
        return;
    }
    // Text that is not a number becomes 0, which the window search takes as any known game.
    const int id = gameId.toInt();
    if (isGameWindowMinimized(id)) {
        writeLog(LogInfo, kTag, "目标窗口最小化中，忽略说话开始事件");
        return;
    }
    bool idle = false;
    // Claims the encoder in one step. From here on, each way out, in this method or in the job,
    // must clear m_encoding, or later notices are all ignored.
    if (!m_encoding.compare_exchange_strong(idle, true)) {
        writeLog(LogWarning, kTag, "上一轮前窗口编码尚未结束，忽略本次说话开始");
        return;
    }
    if (!m_videoThread.isRunning()) {
        m_videoThread.setObjectName(QStringLiteral("VideoEncodeThread"));
        if (!m_worker) {
            m_worker = new QObject;
            // Makes functions invoked on m_worker run on the encoding thread.
            m_worker->moveToThread(&m_videoThread);
        }
        m_videoThread.start(QThread::InheritPriority);
        writeLog(LogInfo, kTag, "视频编码线程已启动");
    }
    if (!m_videoThread.isRunning() || !m_worker) {
        m_encoding = false;
        writeLog(LogWarning, kTag, "编码线程启动失败，忽略说话开始事件");
        return;
    }
    // Drops the oldest: with two frames over the limit, the first two go.
    if (newest.size() > size_t(kFramesPerClip))
        newest.erase(newest.begin(), newest.end() - kFramesPerClip);
    // Also invalidates a previous batch that is still on its way to appendBatch.
    const qint64 job = ++m_generation;
    const VideoSettings config = videoConfig(id);
    writeLog(
        LogInfo, kTag,
        "说话开始，派发前窗口编码（逐游戏 %s）: 编码器目标 %dx%d@%dfps，取最新 %zu 帧 WGC 缓冲",
        qUtf8Printable(gameId), config.targetWidth, config.targetHeight, config.targetFps,
        size_t(kFramesPerClip));
    QMetaObject::invokeMethod(
        m_worker,
        [this, job, config, id, frames = std::move(newest)] {
            encodeLatestFrames(job, config, id, frames);
        },
        Qt::QueuedConnection);
}

void SpeechVideoWindowController::setEncodeStepForTesting(std::function<void()> step)
{
    encodeStepForTesting() = std::move(step);
}

void SpeechVideoWindowController::encodeLatestFrames(qint64 job, VideoSettings config, int gameId,
                                                     const Frames& frames)
{
    if (const std::function<void()>& step = encodeStepForTesting())
        step();
    // The job may have been cancelled while it waited in the queue.
    if (job != m_generation) {
        m_encoding = false;
        return;
    }
    closeEncoder();
    // A new encoder for each job, so no clip depends on frames of an earlier one.
    m_encoder = std::make_unique<H264ScreenEncoder>();
    if (!m_encoder->init(config)) {
        writeLog(LogError, kTag, "按需初始化编码器失败: %dx%d@%dfps", config.targetWidth,
                 config.targetHeight, config.targetFps);
        m_encoder.reset();
        m_encoding = false;
        return;
    }
    writeLog(LogInfo, kTag, "说话开始，从 WGC 取出最新 %zu 帧（请求 %zu）", frames.size(),
             size_t(kFramesPerClip));
    QVector<PendingVideoFrame> batch;
    batch.reserve(qsizetype(frames.size()) + 1);
    bool first = true;
    // Counts the frames given to the encoder, not the positions in the list: with a null in the
    // middle of three, the others get 0 and 1. A failed encode uses up its number.
    std::int64_t index = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        // Checked before each frame, so cancelling costs at most the frame in progress.
        if (job != m_generation) {
            closeEncoder();
            m_speechStartMs = 0;
            m_encoding = false;
            return;
        }
        if (!frames[i])
            continue;
        const wgc::CapturedFrame& frame = *frames[i];
        if (frame.bgra.empty() || frame.width <= 0 || frame.height <= 0)
            continue;
        PendingVideoFrame entry;
        const bool encoded = m_encoder->encodeFrame(frame, entry, index);
        ++index;
        if (!encoded) {
            writeLog(LogWarning, kTag, "按需编码失败: cap=%dx%d", frame.width, frame.height);
            continue;
        }
        // Goes by position: if the last frame is skipped or fails to encode, no earlier one gets
        // the JPEG in its place.
        if (i + 1 == frames.size()) {
            entry.jpeg = JpegUtils::encodeBgra(frame.bgra.data(), frame.width, frame.height);
            writeLog(LogInfo, kTag, "末帧原始 BGRA 已压 JPG: cap=%dx%d jpeg=%d bytes", frame.width,
                     frame.height, int(entry.jpeg.size()));
        }
        // Begin marks the first frame that was encoded, which need not be the first in the list.
        if (first) {
            entry.event = PendingVideoFrame::Begin;
            const qint64 now = nowMs();
            writeLog(LogInfo, kTag,
                     "VIDEO_EVENT_BEGIN 标记首个编码帧 T1=%lld ms，距 START_SPEAKING 耗时=%lld "
                     "ms，size=%zu bytes",
                     now, sinceSpeech(now, m_speechStartMs), size_t(entry.h264.size()));
            first = false;
        }
        batch.append(std::move(entry));
    }
    if (job == m_generation && !isGameWindowMinimized(gameId)) {
        const qsizetype encoded = batch.size();
        // The end mark is an entry of its own without picture data, so five encoded frames make a
        // batch of six; the reserve above allows for it.
        PendingVideoFrame end;
        end.event = PendingVideoFrame::End;
        batch.append(end);
        const qint64 now = nowMs();
        writeLog(LogInfo, kTag,
                 "VIDEO_EVENT_END 发送 T2=%lld ms，距 START_SPEAKING 耗时=%lld ms，pre=%zu/%zu "
                 "frames",
                 now, sinceSpeech(now, m_speechStartMs), size_t(encoded), size_t(kFramesPerClip));
        storePendingFrames(std::move(batch), job, gameId);
    }
    closeEncoder();
    m_speechStartMs = 0;
    // Cleared last, when the encoder is closed and the batch handed over, because the next notice
    // may then start a job.
    m_encoding = false;
}

void SpeechVideoWindowController::storePendingFrames(QVector<PendingVideoFrame> batch, qint64 job,
                                                     int gameId)
{
    if (job != m_generation || batch.isEmpty())
        return;
    // The time of the newest notice, also one that this job made the controller ignore: the
    // clip travels with the audio that is sent next.
    const qint64 speechStartMs = m_speechStartMs;
    for (PendingVideoFrame& entry : batch)
        entry.speechStartMs = speechStartMs;
    // Searched again, since the window may have closed or been minimised during encoding; the
    // batch is then dropped.
    const platform::WindowHandle window = vision::FindGameWindow(gameId);
    if (window == platform::WindowHandle::none) {
        writeLog(LogWarning, kTag, "未找到游戏窗口，视为不可采集");
        return;
    }
    if (!platform::windowExists(window)) {
        writeLog(LogWarning, kTag, "窗口句柄失效，视为不可采集");
        return;
    }
    if (platform::windowMinimised(window)) {
        writeLog(LogDebug, kTag, "StorePendingFrames: 目标窗口最小化，丢弃批次 frames=%zu",
                 size_t(batch.size()));
        return;
    }
    writeLog(LogInfo, kTag, "编码批次写入本地缓冲: %zu 帧", size_t(batch.size()));
    // m_pendingFrames has no lock, so the worker does not touch it and posts the batch to the
    // controller's thread.
    QMetaObject::invokeMethod(
        this, [this, batch = std::move(batch), job] { appendBatch(batch, job); },
        Qt::QueuedConnection);
}

void SpeechVideoWindowController::appendBatch(const QVector<PendingVideoFrame>& batch, qint64 job)
{
    // Checked once more because a reset or a new job may have come while the call was queued.
    if (job != m_generation)
        return;
    m_pendingFrames.append(batch);
}

// Also true when no window is found or its handle is dead, so callers can read true as nothing to
// capture.
bool SpeechVideoWindowController::isGameWindowMinimized(int gameId) const
{
    const platform::WindowHandle window = vision::FindGameWindow(gameId);
    if (window != platform::WindowHandle::none && platform::windowExists(window))
        return platform::windowMinimised(window);
    writeLog(LogWarning, kTag,
             window != platform::WindowHandle::none ? "窗口句柄失效，视为不可采集"
                                                    : "未找到游戏窗口，视为不可采集");
    return true;
}

QVector<PendingVideoFrame> SpeechVideoWindowController::takePendingFrames()
{
    // Leaves the list empty, so each batch is handed out once. Call it on the controller's thread.
    return std::exchange(m_pendingFrames, {});
}

void SpeechVideoWindowController::resetSession()
{
    ++m_generation;
    // The empty call runs after the jobs queued before it, so its return means the worker is done.
    // The raised generation keeps that short. Called from the worker thread itself, it would
    // deadlock.
    if (m_videoThread.isRunning() && m_worker && m_encoding)
        QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
    m_encoding = false;
    m_speechStartMs = 0;
    m_pendingFrames.clear();
}

// Runs on the worker during jobs, and on the stopping thread only once the worker has ended, so
// the encoder needs no lock.
void SpeechVideoWindowController::closeEncoder()
{
    if (!m_encoder)
        return;
    m_encoder->close();
    m_encoder.reset();
    writeLog(LogInfo, kTag, "按需 H.264 编码器已关闭");
}

void SpeechVideoWindowController::stopVideoThread()
{
    if (m_videoThread.isRunning()) {
        // Lets the job in progress return first; quit only ends the event loop.
        m_videoThread.quit();
        // A job stops at its next frame once the generation has moved, so the thread ends well
        // within the wait; it is never ended by force, which could leave the encoder half-used.
        if (!m_videoThread.wait(kStopWaitMs)) {
            writeLog(LogWarning, kTag, "工作线程未能在 3 秒内退出，等待当前编码结束");
            m_videoThread.wait();
        }
    }
    // Deleted only now that its thread has ended. Jobs still queued for it vanish with it and
    // cannot clear m_encoding, so that is done here.
    delete std::exchange(m_worker, nullptr);
    m_encoding = false;
    m_speechStartMs = 0;
    m_pendingFrames.clear();
    closeEncoder();
    writeLog(LogInfo, kTag, "视频编码线程已停止");
}

}
