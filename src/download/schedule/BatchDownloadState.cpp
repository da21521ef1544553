/*
 * Combines the downloads of one batch, each known by its index, into a single progress stream and
 * one final callback. Updates and results change an item, aggregate sums up all items, and
 * emitProgress filters out repeats. The result that marks the last item done leads to finish,
 * which sends the closing progress before the completion. Completion is reached only through
 * recordResult, so a count of 0 never calls onDone.
 */
#include "download/schedule/BatchDownloadState.h"

#include "download/common/DownloadLog.h"
#include "download/schedule/DownloadReporter.h"

#include <algorithm>

BatchDownloadState::BatchDownloadState(qsizetype count, DownloadProgressCallback onProgress,
                                       DownloadBatchCallback onDone)
    : m_items(count)
    , m_results(count)
    , m_onProgress(std::move(onProgress))
    , m_onDone(std::move(onDone))
{
}

void BatchDownloadState::updateProgress(qsizetype index, const VyrDownloadProgress& progress)
{
    Item& item = m_items[index];
    // Progress that arrives after the item's result is dropped.
    if (item.done)
        return;
    item.progress = progress;
    emitProgress(aggregate());
}

void BatchDownloadState::recordResult(qsizetype index, const VyrDownloadResult& result)
{
    Item& item = m_items[index];
    // Only the first result for an index counts, so a repeated one cannot complete the batch
    // twice.
    if (std::exchange(item.done, true))
        return;
    m_results[index] = result;
    if (result.ok()) {
        item.progress.percent = 100;
        // Lifts a finished item to its full size when its last update fell short: 90 of 100
        // becomes 100. With an unknown total, the received count stays.
        item.progress.bytesReceived =
            std::max(item.progress.bytesReceived, item.progress.bytesTotal);
    }
    if (std::ranges::all_of(m_items, &Item::done))
        finish();
    else
        emitProgress(aggregate());
}

// By bytes once every size is known; until then each download has an equal share.
VyrDownloadProgress BatchDownloadState::aggregate() const
{
    qint64 received = 0;
    qint64 total = 0;
    qint64 shares = 0;
    bool totalKnown = true;
    for (const Item& item : m_items) {
        received += item.progress.bytesReceived;
        total += item.progress.bytesTotal;
        shares += item.progress.percent;
        totalKnown = totalKnown && item.progress.bytesTotal > 0;
    }
    // Items of 100 and 300 bytes, the first complete, give 100 of 400, or 25 percent.
    if (totalKnown)
        return {runningPercent(received, total), received, total};
    // The same two items with a size unknown give shares of 100 out of 200, or 50 percent, and a
    // total of -1. Zero shares bypass runningPercent, which would raise them to 1.
    return {shares > 0 ? runningPercent(shares, 100 * std::ssize(m_items)) : 0, received, -1};
}

void BatchDownloadState::emitProgress(const VyrDownloadProgress& progress)
{
    // Compares for equality only, so a percent that falls when the sizes become known is still
    // passed on.
    if (!m_onProgress || progress.percent <= 0 || progress.percent == m_lastPercent)
        return;
    m_lastPercent = progress.percent;
    m_onProgress(progress);
}

void BatchDownloadState::finish()
{
    // First in list order, not in time; its error stands for the whole batch.
    const auto firstFailure = std::ranges::find_if_not(m_results, &VyrDownloadResult::ok);
    const bool success = firstFailure == m_results.end();
    const VyrDownloadError error = success ? VyrDownloadError::None : firstFailure->error;
    writeLog(LogInfo, kDownloadTag, "batch complete: count=%d, success=%d, error=%d",
             int(m_results.size()), success, int(error));

    VyrDownloadProgress progress = aggregate();
    if (success) {
        // aggregate stops at 99, so the full 100 is set here, and only on success.
        progress.percent = 100;
        if (progress.bytesTotal > 0)
            progress.bytesReceived = progress.bytesTotal;
    }
    emitProgress(progress);
    if (m_onDone)
        m_onDone({m_results, error});
}
