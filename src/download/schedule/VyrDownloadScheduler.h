#pragma once

#include "download/schedule/DownloadTask.h"

#include <QHash>
#include <QObject>

/// Owns the download tasks: merges requests for one address, hands out the transfer slots by
/// priority and arrival, and takes a slot back when something more urgent waits.
/// Lives on the application thread.
class VyrDownloadScheduler : public QObject {
public:
    VyrDownloadScheduler(VyrDownloadDiskWorker& diskWorker, const DownloadSettings& settings);
    ~VyrDownloadScheduler() override;

    void enqueue(DownloadRequest request);
    /// Answers every open subscription, and every later one, with `ShuttingDown`.
    void shutdown();

private:
    void createTask(DownloadRequest request);
    void join(DownloadTask& task, DownloadRequest request);
    void schedule();
    DownloadTask* selectNextTask() const;
    DownloadTask* selectPreemptionVictim(VyrDownloadPriority waitingPriority) const;
    QNetworkAccessManager& networkManager();

    TaskContext m_context;
    QHash<QString, DownloadTask*> m_tasksByUrlKey;
    QNetworkAccessManager* m_networkManager = nullptr;
    quint64 m_nextTaskId = 1;
    bool m_shuttingDown = false;
};
