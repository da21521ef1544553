#pragma once

#include "download/disk/DownloadMetadata.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QPointer>

#include <memory>
#include <unordered_map>

struct DiskPrepareResult {
    enum class Status {
        Ready, ///< The paths are free, or hold this download's partial data.
        Complete, ///< The final file exists.
        RemoteNameRequired, ///< Only the response can name the file.
        PartialPathConflict, ///< The paths hold something else's partial data.
        Failed, ///< There is no usable directory.
    };

    Status status = Status::Failed;
    QString finalPath;
    QString partPath;
    QString metadataPath;
    DownloadMetadata metadata;
    qint64 partialBytes = 0; ///< Where a transfer can resume.
    qint64 finalBytes = 0; ///< The size of a `Complete` file.
};

struct DiskOpResult {
    bool ok = false;
    qint64 bytes = 0; ///< The size of the file after the operation.
};

/// Does every file-system step of the downloads, on a thread of its own.
/// A task calls `prepare`, `open`, `write` any number of times, then `close`, `finalize` or
/// `discard`.
class VyrDownloadDiskWorker : public QObject {
public:
    ~VyrDownloadDiskWorker() override;

    /// Runs `operation(worker)` on the disk thread, after everything posted earlier, then hands
    /// its result to `answer` on the application thread unless `receiver` is gone by then.
    template <typename Operation, typename Answer>
    void post(Operation operation, QObject* receiver, Answer answer);
    /// Runs `operation(worker)` on the disk thread, after everything posted earlier, and hands its
    /// result to `deliver` there, which takes it to whichever thread wants it.
    template <typename Operation, typename Deliver>
    void postThen(Operation operation, Deliver deliver);

    /// With an empty `fileName`, looks for an earlier attempt at `urlKey` in the directory.
    DiskPrepareResult prepare(const QString& url, const QString& urlKey, const QString& targetDir,
                              const QString& fileName);
    /// Records `metadata` and opens the part file: at its end when `resume`, else emptied.
    DiskOpResult open(quint64 taskId, const DiskPrepareResult& prepared,
                      const DownloadMetadata& metadata, bool resume);
    DiskOpResult write(quint64 taskId, const QByteArray& chunk);
    /// Keeps the partial data for a later resume.
    DiskOpResult close(quint64 taskId);
    /// Makes the part file the final file. An `expectedSize` of 0 or less accepts any size but 0.
    DiskOpResult finalize(quint64 taskId, const DiskPrepareResult& prepared, qint64 expectedSize);
    DiskOpResult discard(quint64 taskId, const DiskPrepareResult& prepared);
    void shutdownWorker();

private:
    std::unordered_map<quint64, std::unique_ptr<QFile>> m_openFiles;
};

template <typename Operation, typename Answer>
void VyrDownloadDiskWorker::post(Operation operation, QObject* receiver, Answer answer)
{
    // The answer travels by the application object: only its thread may look at the receiver.
    auto run = [this, operation = std::move(operation), receiver = QPointer(receiver),
                answer = std::move(answer), application = QCoreApplication::instance()] {
        auto deliver = [receiver, answer, result = operation(*this)] {
            if (receiver)
                answer(result);
        };
        QMetaObject::invokeMethod(application, std::move(deliver), Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(this, std::move(run), Qt::QueuedConnection);
}

template <typename Operation, typename Deliver>
void VyrDownloadDiskWorker::postThen(Operation operation, Deliver deliver)
{
    auto run = [this, operation = std::move(operation), deliver = std::move(deliver)] {
        deliver(operation(*this));
    };
    QMetaObject::invokeMethod(this, std::move(run), Qt::QueuedConnection);
}
