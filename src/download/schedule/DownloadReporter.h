#pragma once

#include "download/schedule/DownloadRequest.h"

#include <QElapsedTimer>

#include <vector>

/// Tells a task's subscribers, and analytics, how it goes; keeps its clocks.
class DownloadReporter {
public:
    DownloadReporter(quint64 taskId, const QUrl& url);

    /// A late subscriber hears at once how far the download is.
    void add(DownloadSubscriber subscriber, qint64 received, qint64 total);
    int subscriberCount() const { return int(m_subscribers.size()); }

    void requestStarted();
    void transferStarted();
    void transferStopped();

    /// Reports 1 to 99 percent, when it changes and the total is known.
    void progress(qint64 received, qint64 total);
    /// Adds the times to `result` and hands it to every subscriber.
    void finish(VyrDownloadResult result, qint64 total, const QString& fileName);

private:
    void deliverProgress(const VyrDownloadProgress& progress);
    void reportEnd(const VyrDownloadResult& result, qint64 total, const QString& fileName) const;

    const quint64 m_taskId;
    const QString m_url;
    std::vector<DownloadSubscriber> m_subscribers;
    QElapsedTimer m_sinceEnqueue;
    QElapsedTimer m_sinceTransferStart;
    qint64 m_transferMs = 0;
    int m_lastPercent = 0;
    bool m_startReported = false;
};

/// `received` as a share of `total`, kept within 1 to 99: only the end says 100.
int runningPercent(qint64 received, qint64 total);
