#pragma once

#include "download/common/DownloadTypes.h"

#include <vector>

/// Folds the progress and results of a batch's downloads into one stream and one completion.
/// Used only on the submitting thread.
class BatchDownloadState {
public:
    BatchDownloadState(qsizetype count, DownloadProgressCallback onProgress,
                       DownloadBatchCallback onDone);

    void updateProgress(qsizetype index, const VyrDownloadProgress& progress);
    /// The last result completes the batch.
    void recordResult(qsizetype index, const VyrDownloadResult& result);

private:
    struct Item {
        VyrDownloadProgress progress;
        bool done = false;
    };

    VyrDownloadProgress aggregate() const;
    void emitProgress(const VyrDownloadProgress& progress);
    void finish();

    std::vector<Item> m_items;
    QList<VyrDownloadResult> m_results;
    int m_lastPercent = 0;
    DownloadProgressCallback m_onProgress;
    DownloadBatchCallback m_onDone;
};
