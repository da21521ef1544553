/*
 * Follows one download task for its subscribers, the log and the event reports. Progress is
 * delivered when the whole percent changes, and finish delivers the result, with timings filled
 * in, to all subscribers. Two clocks run: one from construction, one only between transferStarted
 * and transferStopped. An end event is reported only if requestStarted has reported a start.
 */
#include "download/schedule/DownloadReporter.h"

#include "download/common/DownloadLog.h"
#include "sdk/pharox/Events.h"

#include <algorithm>

// Stays within 1 to 99, leaving 100 to a confirmed success: 0 of 200 gives 1, 5 of 200 gives 2,
// 200 of 200 gives 99. The total must be above zero, which the callers see to.
int runningPercent(qint64 received, qint64 total)
{
    return int(std::clamp(double(received) * 100.0 / double(total), 1.0, 99.0));
}

DownloadReporter::DownloadReporter(quint64 taskId, const QUrl& url)
    : m_taskId(taskId)
    , m_url(loggableUrl(url))
{
    m_sinceEnqueue.start();
}

void DownloadReporter::add(DownloadSubscriber subscriber, qint64 received, qint64 total)
{
    // Brings a late subscriber up to date at once; otherwise it would hear nothing until the
    // percent changes.
    if (m_lastPercent > 0)
        subscriber.deliverProgress({m_lastPercent, received, total});
    m_subscribers.push_back(std::move(subscriber));
}

void DownloadReporter::requestStarted()
{
    // Later requests of the same task do not report a second start.
    if (std::exchange(m_startReported, true))
        return;
    writeLog(LogInfo, kDownloadTag, "report package_download_start: url='%s'",
             qUtf8Printable(m_url));
    reportPharoxEvent("package_download_start", "", "app", {{"url", m_url.toStdString()}});
}

void DownloadReporter::transferStarted()
{
    // A start while the clock is running is ignored, so the span already measured is not lost.
    if (!m_sinceTransferStart.isValid())
        m_sinceTransferStart.start();
}

void DownloadReporter::transferStopped()
{
    // Spans add up: 300 ms, a pause and 200 ms make 500. The clock is invalidated afterwards, so a
    // second stop adds nothing.
    if (m_sinceTransferStart.isValid())
        m_transferMs += m_sinceTransferStart.elapsed();
    m_sinceTransferStart.invalidate();
}

void DownloadReporter::progress(qint64 received, qint64 total)
{
    // Without a known total there is no percent, and subscribers get no progress.
    if (total > 0)
        deliverProgress({runningPercent(received, total), received, total});
}

void DownloadReporter::finish(VyrDownloadResult result, qint64 total, const QString& fileName)
{
    // Must precede the reading of m_transferMs, or a span still running would be left out.
    transferStopped();
    result.elapsedMs = m_sinceEnqueue.elapsed();
    result.transferMs = m_transferMs;
    if (result.ok())
        deliverProgress({100, result.fromCache ? 0 : result.bytes, total});

    // A shutdown ends every task at once, and its own lines say so.
    if (result.error != VyrDownloadError::ShuttingDown) {
        writeLog(LogInfo, kDownloadTag,
                 "task complete: task=%llu, success=%d, cache=%d, status=%d, subscribers=%d, "
                 "bytes=%lld, elapsedMs=%lld, transferMs=%lld, error='%s', final='%s'",
                 m_taskId, result.ok(), result.fromCache, result.status, subscriberCount(),
                 result.bytes, result.elapsedMs, result.transferMs, downloadErrorName(result.error),
                 qUtf8Printable(result.path));
    }
    if (m_startReported)
        reportEnd(result, total, fileName);
    // The list is emptied before the callbacks run, so changes they cause to it cannot disturb
    // this loop, and a second finish would find no one to tell.
    for (const DownloadSubscriber& subscriber : std::exchange(m_subscribers, {}))
        subscriber.deliverResult(result);
}

void DownloadReporter::deliverProgress(const VyrDownloadProgress& progress)
{
    // The new percent is stored before anyone is called, and a repeated one ends here.
    if (std::exchange(m_lastPercent, progress.percent) == progress.percent)
        return;
    for (const DownloadSubscriber& subscriber : m_subscribers)
        subscriber.deliverProgress(progress);
}

void DownloadReporter::reportEnd(const VyrDownloadResult& result, qint64 total,
                                 const QString& fileName) const
{
    // A failure reports the expected size instead of the bytes received, with an unknown, negative
    // total given as 0.
    const qint64 fileSize = result.ok() ? result.bytes : std::max<qint64>(total, 0);
    const char* error = downloadErrorName(result.error);
    writeLog(LogInfo, kDownloadTag,
             "report package_download_end: success=%d, durationMs=%lld, bytes=%lld, error='%s', "
             "filename='%s', url='%s'",
             result.ok(), result.elapsedMs, fileSize, error, qUtf8Printable(fileName),
             qUtf8Printable(m_url));
    reportPharoxEvent("package_download_end", "", "app",
                      {
                          {"url", m_url.toStdString()},
                          {"is_success", result.ok() ? "1" : "0"},
                          {"duration", std::to_string(result.elapsedMs)},
                          {"error", error},
                          {"filename", fileName.toStdString()},
                          {"filesize", std::to_string(fileSize)},
                      });
}
