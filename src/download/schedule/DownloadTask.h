#pragma once

#include "download/disk/VyrDownloadDiskWorker.h"
#include "download/schedule/DownloadReporter.h"
#include "download/schedule/TargetReservations.h"
#include "download/transfer/DownloadTransfer.h"

#include <QObject>

enum class TaskState {
    Preparing, ///< The disk worker looks at the target.
    Queued, ///< Waits for a slot.
    Requesting, ///< Waits for the response.
    ResolvingName, ///< The response has named the file; the disk worker looks again.
    Opening,
    Receiving,
    Preempting, ///< Gives up its slot as soon as the part file is closed.
    RetryWaiting,
    Closing, ///< The transfer is over; the disk worker closes, finalizes or discards.
};

/// What the tasks of one scheduler share.
struct TaskContext {
    TransferContext transfers;
    TargetReservations reservations = {};
    int activeCount = 0; ///< Tasks that hold a slot.
    quint64 nextSequence = 1;
};

/// One download from its submission to its result, through as many requests as it takes.
/// The scheduler decides only when it runs.
class DownloadTask : public QObject {
    Q_OBJECT

public:
    DownloadTask(quint64 id, DownloadRequest request, TaskContext& context, QObject* parent);

    quint64 id() const { return m_id; }
    const QString& urlKey() const { return m_urlKey; }
    const QString& targetDir() const { return m_targetDir; }
    VyrDownloadPriority priority() const { return m_priority; }
    TaskState state() const { return m_state; }
    bool holdsSlot() const { return m_holdsSlot; }
    /// Grows with every request that any task sends.
    quint64 startSequence() const { return m_startSequence; }

    /// Adds a later submission of the same address; its priority counts if it is higher.
    void merge(DownloadRequest request);
    /// Takes a slot and sends the request. Only when `Queued`.
    void start(QNetworkAccessManager& network);
    /// Drops the request, keeps the data and returns to `Queued`.
    void preempt();
    /// Ends at once with `ShuttingDown`; the partial data stays for the next run.
    void abandon();

signals:
    /// The task became `Queued` or gave up its slot.
    void schedulingChanged();
    /// Every subscriber has been answered.
    void finished();

private:
    template <typename Operation, typename Answer>
    void askDisk(Operation operation, Answer answer);

    void prepare(const QString& fileName, void (DownloadTask::*answer)(const DiskPrepareResult&));
    void onPrepared(const DiskPrepareResult& prepared);
    void onNameResolved(const DiskPrepareResult& prepared);
    bool adoptTarget(const DiskPrepareResult& prepared);

    void startRequest();
    void onResponded();
    void judgeResponse();
    void captureValidators();
    void acceptWholeFile();
    void acceptRange();
    void handleRangeNotSatisfiable();
    void openPartFile(bool append);
    void setCommitted(qint64 bytes);

    void endTransfer(TaskState next);
    void finishTransfer();
    void discardAndRestart();
    void failTask(const DownloadFailure& failure);
    void onRetryClosed(const DiskOpResult& closed, std::chrono::milliseconds delay);
    void cleanupAfterFailure(const DownloadFailure& failure);
    void suspend(const DiskOpResult& closed);
    void releaseSlot();
    void complete(VyrDownloadError error, int status = 0, bool fromCache = false);
    QString reportFileName() const;

    TaskContext& m_context;
    const quint64 m_id;
    const QUrl m_url;
    const QByteArray m_logUrl;
    const QString m_urlKey;
    const QString m_targetDir;
    const QString m_fileName;
    VyrDownloadPriority m_priority;
    DownloadReporter m_reporter;

    TaskState m_state = TaskState::Preparing;
    /// Raised whenever a request ends, which voids the disk answers still on their way for it.
    quint64 m_generation = 0;
    quint64 m_startSequence = 0;
    bool m_holdsSlot = false;
    int m_retries = 0;
    bool m_rangeRestarted = false;

    DiskPrepareResult m_target; ///< Its `partialBytes` is the offset of the next request.
    DownloadMetadata m_responseMetadata;
    qint64 m_committedBytes = 0;

    QNetworkAccessManager* m_network = nullptr;
    DownloadTransfer* m_transfer = nullptr;
    int m_httpStatus = 0;
};

/// A higher rank runs first.
int priorityRank(VyrDownloadPriority priority);
