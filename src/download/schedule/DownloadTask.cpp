/*
 * Carries one download from the first look at the disk to its result, as a state machine driven by
 * the scheduler's calls, disk answers, transfer signals and a retry timer. A request runs from
 * startRequest() through the judging of the response to an open part file, and then to finalize,
 * restart or failure. Each way of ending a request passes through endTransfer(), which makes disk
 * answers still on their way void. start() takes a slot, which a preemption or a retry wait gives
 * back, and all outcomes meet in complete(), which frees what the task holds, answers the
 * subscribers and emits finished().
 */
#include "download/schedule/DownloadTask.h"

#include "download/common/DownloadLog.h"
#include "download/common/DownloadNaming.h"
#include "download/transfer/HttpRules.h"

#include <QFileInfo>
#include <QTimer>

using Disk = VyrDownloadDiskWorker;
using Partial = DownloadFailure::Partial;
using Status = DiskPrepareResult::Status;

int priorityRank(VyrDownloadPriority priority)
{
    switch (priority) {
    case VyrDownloadPriority::UserInteractive:
        return 2;
    case VyrDownloadPriority::Normal:
        return 1;
    case VyrDownloadPriority::Utility:
        // Shares the 0 below with any value outside the enumeration.
        break;
    }
    return 0;
}

// Posts an operation to the disk worker and passes its result to `answer` only if m_generation has
// not moved since. An operation asked at generation 3 loses its answer once endTransfer() has
// raised the count to 4, though it may still have changed the file. Code that ends a request and
// then needs the disk must therefore call endTransfer() first and askDisk() second.
template <typename Operation, typename Answer>
void DownloadTask::askDisk(Operation operation, Answer answer)
{
    m_context.transfers.disk.post(std::move(operation), this,
                                  [this, generation = m_generation, answer](const auto& result) {
                                      if (generation == m_generation)
                                          answer(result);
                                  });
}

DownloadTask::DownloadTask(quint64 id, DownloadRequest request, TaskContext& context,
                           QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_id(id)
    , m_url(request.url)
    , m_logUrl(loggableUrl(request.url).toUtf8())
    , m_urlKey(request.urlKey)
    , m_targetDir(request.targetDir)
    , m_fileName(sanitizeFileName(request.fileName))
    , m_priority(request.priority)
    , m_reporter(id, request.url)
{
    writeLog(LogInfo, kDownloadTag,
             "enqueue: task=%llu, subscriber=%llu, priority=%s, url='%s', dir='%s'", m_id,
             request.subscriber.subscriberId, downloadPriorityName(m_priority), m_logUrl.data(),
             qUtf8Printable(m_targetDir));
    // Moved only after the log line above has read the subscriber's id. Nothing is committed yet,
    // and -1 stands for a total not yet known.
    m_reporter.add(std::move(request.subscriber), 0, -1);
    prepare(m_fileName, &DownloadTask::onPrepared);
}

void DownloadTask::merge(DownloadRequest request)
{
    // Read before the subscriber is moved away, because the last log line still needs it.
    const quint64 subscriberId = request.subscriber.subscriberId;
    m_reporter.add(std::move(request.subscriber), m_committedBytes, m_responseMetadata.totalSize);
    // Priority only ever rises: a Utility submission that joins a Normal task leaves it Normal.
    // The caller has to run the scheduler afterwards, since no signal is emitted here.
    if (priorityRank(request.priority) > priorityRank(m_priority)) {
        writeLog(LogInfo, kDownloadTag, "deduplicate priority raised: task=%llu, from=%s, to=%s",
                 m_id, downloadPriorityName(m_priority), downloadPriorityName(request.priority));
        m_priority = request.priority;
        // Without a running transfer nothing needs telling, as startRequest() hands the current
        // priority to the next one.
        if (m_transfer)
            m_transfer->raisePriority(m_priority);
    }
    writeLog(LogInfo, kDownloadTag,
             "deduplicate merged: task=%llu, subscriber=%llu, subscribers=%d, url='%s'", m_id,
             subscriberId, m_reporter.subscriberCount(), m_logUrl.data());
}

void DownloadTask::start(QNetworkAccessManager& network)
{
    m_network = &network;
    // The slot is counted here and not in startRequest(), because restarts within the task call
    // that method again while they still hold the same slot.
    m_holdsSlot = true;
    ++m_context.activeCount;
    m_reporter.requestStarted();
    startRequest();
}

// Gives the slot back in two steps. The request ends at once, but m_holdsSlot and activeCount stay
// as they are until the disk has closed the part file, so the waiting task cannot start before
// then.
void DownloadTask::preempt()
{
    writeLog(LogInfo, kDownloadTag, "preempt: task=%llu, priority=%s, committed=%lld, url='%s'",
             m_id, downloadPriorityName(m_priority), m_committedBytes, m_logUrl.data());
    endTransfer(TaskState::Preempting);
    askDisk([id = m_id](Disk& disk) { return disk.close(id); },
            [this](const DiskOpResult& closed) {
                // Without a clean close the offset for resuming is unknown, so the download ends
                // here instead of going back to the queue.
                if (!closed.ok)
                    return complete(VyrDownloadError::Disk);
                suspend(closed);
                m_state = TaskState::Queued;
                writeLog(LogInfo, kDownloadTag,
                         "preempt complete: task=%llu, persisted=%lld, active=%d", m_id,
                         m_committedBytes, m_context.activeCount);
                emit schedulingChanged();
            });
}

// Works from any state, because complete() first voids whatever answer the task was waiting for.
// The disk is not asked to discard anything.
void DownloadTask::abandon()
{
    complete(VyrDownloadError::ShuttingDown);
}

// Used twice at most: with the name from the address before queuing, and with the name from the
// response when the first look found none. `answer` selects the handler for the result.
void DownloadTask::prepare(const QString& fileName,
                           void (DownloadTask::*answer)(const DiskPrepareResult&))
{
    askDisk([url = m_url.toString(QUrl::FullyEncoded), key = m_urlKey, dir = m_targetDir,
             fileName](Disk& disk) { return disk.prepare(url, key, dir, fileName); },
            std::bind_front(answer, this));
}

void DownloadTask::onPrepared(const DiskPrepareResult& prepared)
{
    // m_target stays untouched here. Its empty finalPath later tells onResponded() to take the
    // name from the response.
    if (prepared.status == Status::RemoteNameRequired) {
        writeLog(LogInfo, kDownloadTag, "prepare: remote filename required, task=%llu", m_id);
    } else if (adoptTarget(prepared)) {
        writeLog(LogInfo, kDownloadTag, "prepare ready: task=%llu, partial=%lld, final='%s'", m_id,
                 m_target.partialBytes, qUtf8Printable(m_target.finalPath));
    } else {
        // adoptTarget() has already completed the task, so it must not be queued again.
        return;
    }
    m_state = TaskState::Queued;
    emit schedulingChanged();
}

void DownloadTask::onNameResolved(const DiskPrepareResult& prepared)
{
    // The response is running: a name the disk cannot take fails it like any hopeless answer.
    if (prepared.status == Status::RemoteNameRequired || prepared.status == Status::Failed)
        return failTask({VyrDownloadError::Disk});
    if (!adoptTarget(prepared))
        return;
    // With nothing to resume, the response that is already running can be used as it is.
    if (m_target.partialBytes <= 0)
        return judgeResponse();
    writeLog(LogInfo, kDownloadTag,
             "filename resolution found resumable part: task=%llu, bytes=%lld", m_id,
             m_target.partialBytes);
    // The running request was sent before this part was known, so its offset does not match. If
    // 500 bytes were found, it is dropped and a new request asks from 500, in the same slot.
    endTransfer(TaskState::Requesting);
    startRequest();
}

/// False when there is nothing to transfer, in which case the task is complete.
bool DownloadTask::adoptTarget(const DiskPrepareResult& prepared)
{
    switch (prepared.status) {
    case Status::Ready:
        // Stored before the reservation is tried, so that complete() can report the path even when
        // another task holds it.
        m_target = prepared;
        m_responseMetadata = prepared.metadata;
        m_committedBytes = prepared.partialBytes;
        if (m_context.reservations.reserve(prepared.finalPath, m_id))
            return true;
        // complete() also releases this path, which leaves the other task's reservation alone
        // because the owner's id differs.
        complete(VyrDownloadError::TargetPathConflict, m_httpStatus);
        break;
    case Status::Complete:
        // The finished file is already there, so nothing will be written and no reservation is
        // taken.
        m_target = prepared;
        m_committedBytes = prepared.finalBytes;
        complete(VyrDownloadError::None, m_httpStatus, true);
        break;
    case Status::PartialPathConflict:
        complete(VyrDownloadError::TargetPathConflict, m_httpStatus);
        break;
    case Status::RemoteNameRequired:
    case Status::Failed:
        complete(VyrDownloadError::Disk, m_httpStatus);
        break;
    }
    return false;
}

void DownloadTask::startRequest()
{
    const qint64 offset = m_target.partialBytes;
    // The ETag is preferred and Last-Modified stands in for it. Both may be empty, in which case
    // acceptRange() can notice a changed file only by its size.
    const QString& validator = m_responseMetadata.etag.isEmpty() ? m_responseMetadata.lastModified
                                                                 : m_responseMetadata.etag;
    m_state = TaskState::Requesting;
    // Cleared so that a failure before the next response does not report the status of the
    // previous request.
    m_httpStatus = 0;
    // Retries and restarts draw a new number too, so the sequence orders tasks by their latest
    // request, which the scheduler uses to choose whom to preempt.
    m_startSequence = m_context.nextSequence++;
    m_transfer = new DownloadTransfer({m_id, m_url, m_priority, offset, validator}, *m_network,
                                      m_context.transfers, this);
    connect(m_transfer, &DownloadTransfer::responded, this, &DownloadTask::onResponded);
    connect(m_transfer, &DownloadTransfer::written, this, &DownloadTask::setCommitted);
    connect(m_transfer, &DownloadTransfer::completed, this, &DownloadTask::finishTransfer);
    connect(m_transfer, &DownloadTransfer::failed, this, &DownloadTask::failTask);
    writeLog(LogInfo, kDownloadTag,
             "request start: task=%llu, resume=%d, offset=%lld, active=%d, throttled=%d, url='%s'",
             m_id, offset > 0, offset, m_context.activeCount,
             m_priority == VyrDownloadPriority::Utility, m_logUrl.data());
}

void DownloadTask::onResponded()
{
    m_httpStatus = m_transfer->status();
    // A known path means the target was adopted before the request, so the response can be judged
    // straight away.
    if (!m_target.finalPath.isEmpty())
        return judgeResponse();

    QString name = fileNameFromContentDisposition(m_transfer->header("Content-Disposition"));
    if (name.isEmpty())
        name = fallbackFileName(m_urlKey);
    // The response is left waiting while the disk looks at the new name. Judging it goes on in
    // onNameResolved().
    m_state = TaskState::ResolvingName;
    writeLog(LogInfo, kDownloadTag, "filename resolved from response: task=%llu, file='%s'", m_id,
             qUtf8Printable(name));
    prepare(name, &DownloadTask::onNameResolved);
}

void DownloadTask::judgeResponse()
{
    switch (m_httpStatus) {
    case http::kOk:
        return acceptWholeFile();
    case http::kPartialContent:
        return acceptRange();
    case http::kRangeNotSatisfiable:
        return handleRangeNotSatisfiable();
    }
    writeLog(LogWarning, kDownloadTag, "response rejected: task=%llu, status=%d, url='%s'", m_id,
             m_httpStatus, m_logUrl.data());
    // A status worth retrying keeps the part file for the next attempt; any other status discards
    // it. A Retry-After value, where there is one, replaces the computed delay in failTask().
    const bool retryable = http::isRetryableStatus(m_httpStatus);
    failTask({VyrDownloadError::Http, retryable ? Partial::Keep : Partial::Discard, retryable,
              http::retryAfterMs(m_httpStatus, m_transfer->header("Retry-After"))});
}

void DownloadTask::captureValidators()
{
    if (const QByteArray etag = m_transfer->header("ETag"); !etag.isEmpty())
        m_responseMetadata.etag = QString::fromLatin1(etag);
    if (const QByteArray date = m_transfer->header("Last-Modified"); !date.isEmpty())
        m_responseMetadata.lastModified = QString::fromLatin1(date);
    m_responseMetadata.url = m_url.toString(QUrl::FullyEncoded);
}

void DownloadTask::acceptWholeFile()
{
    // A 200 answer carries the file from its first byte, even if a range was asked for. With 500
    // bytes on disk, both counts go back to 0 and the file is opened without appending, or the new
    // body would land behind the old bytes.
    if (m_target.partialBytes > 0) {
        writeLog(LogInfo, kDownloadTag,
                 "range ignored or validator changed: task=%llu, restart from zero", m_id);
        m_target.partialBytes = 0;
        m_committedBytes = 0;
    }
    m_responseMetadata.totalSize = m_transfer->contentLength();
    openPartFile(false);
}

void DownloadTask::acceptRange()
{
    const QByteArray header = m_transfer->header("Content-Range");
    const auto range = http::parseContentRange(header);
    // The body is appended, so it has to begin exactly where the part ends. With 500 bytes on
    // disk, only a range that starts at 500 passes; a start of 400, an unreadable header or a
    // partial answer to a request from zero all fail.
    if (m_target.partialBytes <= 0 || !range || range->start != m_target.partialBytes) {
        writeLog(LogError, kDownloadTag,
                 "range validation failed: task=%llu, expectedStart=%lld, header='%s'", m_id,
                 m_target.partialBytes, header.data());
        return failTask({VyrDownloadError::Protocol});
    }
    // Without a validator the server cannot tell that the file changed; a new size shows it,
    // and the bytes kept belong to the old file.
    if (const qint64 stored = m_responseMetadata.totalSize;
        stored > 0 && range->total > 0 && range->total != stored) {
        writeLog(LogInfo, kDownloadTag,
                 "range total changed: task=%llu, stored=%lld, remote=%lld, restart from zero",
                 m_id, stored, range->total);
        return discardAndRestart();
    }
    m_responseMetadata.totalSize = range->total;
    openPartFile(true);
}

void DownloadTask::handleRangeNotSatisfiable()
{
    const qint64 remoteTotal = http::parseUnsatisfiedRange(m_transfer->header("Content-Range"));
    writeLog(LogInfo, kDownloadTag, "range 416: task=%llu, partial=%lld, remoteTotal=%lld", m_id,
             m_target.partialBytes, remoteTotal);
    const qint64 stored = m_responseMetadata.totalSize;
    // A 416 can mean that the part is already whole. With 500 bytes on disk and a remote total of
    // 500, the file is finalized if the stored total is 500 or unknown. A stored total of 800
    // means the remote file is now a different one, so the part is thrown away.
    if (m_target.partialBytes > 0 && remoteTotal == m_target.partialBytes
        && (stored <= 0 || stored == remoteTotal)) {
        m_responseMetadata.totalSize = remoteTotal;
        finishTransfer();
    } else if (std::exchange(m_rangeRestarted, true)) {
        // The flag is never cleared, so a task restarts from zero for this reason only once; a
        // server that keeps answering 416 cannot make it loop.
        failTask({VyrDownloadError::Protocol});
    } else {
        discardAndRestart();
    }
}

void DownloadTask::openPartFile(bool append)
{
    // Has to come first, because the metadata is copied into the disk operation just below.
    captureValidators();
    m_state = TaskState::Opening;
    askDisk([id = m_id, target = m_target, metadata = m_responseMetadata,
             append](Disk& disk) { return disk.open(id, target, metadata, append); },
            [this](const DiskOpResult& opened) {
                if (!opened.ok)
                    return failTask({VyrDownloadError::Disk});
                m_state = TaskState::Receiving;
                m_reporter.transferStarted();
                // Starts from the size the disk reports for the opened file, so subscribers of a
                // resumed download see the earlier bytes counted.
                setCommitted(opened.bytes);
                // Comes last: the file is open and the state, clocks and count are set before any
                // data is taken.
                m_transfer->receive();
            });
}

// Takes the absolute size of the part, not an increment. After resuming at 500, another 100
// written bytes arrive here as 600.
void DownloadTask::setCommitted(qint64 bytes)
{
    m_committedBytes = bytes;
    m_reporter.progress(bytes, m_responseMetadata.totalSize);
}

// Ends the current request, if there is one, and enters `next`. It may be called repeatedly, as
// happens when failTask() is followed by complete(); each call raises the generation again, so
// only disk operations asked afterwards are answered.
void DownloadTask::endTransfer(TaskState next)
{
    m_state = next;
    ++m_generation;
    m_reporter.transferStopped();
    // The member is cleared before close(), so nothing that close() sets off can reach the old
    // transfer through it. Deletion is deferred because this often runs inside one of the
    // transfer's own signals.
    if (DownloadTransfer* transfer = std::exchange(m_transfer, nullptr)) {
        transfer->close();
        transfer->deleteLater();
    }
}

// Reached when the body is complete, or when a 416 shows that the part was whole already. Success
// is reported only after the disk has finalized the file, with the byte count from its answer.
void DownloadTask::finishTransfer()
{
    endTransfer(TaskState::Closing);
    askDisk([id = m_id, target = m_target, size = m_responseMetadata.totalSize](
                Disk& disk) { return disk.finalize(id, target, size); },
            [this](const DiskOpResult& finalized) {
                if (!finalized.ok)
                    return complete(VyrDownloadError::Disk, m_httpStatus);
                m_committedBytes = finalized.bytes;
                complete(VyrDownloadError::None, m_httpStatus);
            });
}

// Throws the part away and asks again from zero. The slot is kept and the retry count does not
// change.
void DownloadTask::discardAndRestart()
{
    endTransfer(TaskState::Closing);
    askDisk([id = m_id, target = m_target](Disk& disk) { return disk.discard(id, target); },
            [this](const DiskOpResult& discarded) {
                if (!discarded.ok)
                    return complete(VyrDownloadError::Disk, m_httpStatus);
                // Everything known about the old file goes, so the next request has offset 0 and
                // no validator, and its total is not compared with the old one.
                m_target.partialBytes = 0;
                m_committedBytes = 0;
                m_responseMetadata.etag.clear();
                m_responseMetadata.lastModified.clear();
                m_responseMetadata.totalSize = -1;
                startRequest();
            });
}

void DownloadTask::failTask(const DownloadFailure& failure)
{
    const DownloadSettings& settings = m_context.transfers.settings;
    const int error = int(failure.error);
    // Comes before the disk calls below, which must belong to the new generation or their answers
    // would be dropped.
    endTransfer(TaskState::Closing);

    if (!failure.retryable) {
        writeLog(LogWarning, kDownloadTag,
                 "task failed without retry: task=%llu, error=%d, status=%d, retryable=%d, "
                 "url='%s'",
                 m_id, error, m_httpStatus, failure.retryable, m_logUrl.data());
        return cleanupAfterFailure(failure);
    }
    // The count covers the whole life of the task and is not reset when data arrives. With a limit
    // of 3, the fourth transient failure ends the download.
    if (m_retries >= settings.maxRetries) {
        writeLog(LogWarning, kDownloadTag,
                 "task retries exhausted: task=%llu, retries=%d, error=%d, status=%d, url='%s'",
                 m_id, m_retries, error, m_httpStatus, m_logUrl.data());
        return cleanupAfterFailure(failure);
    }

    ++m_retries;
    // The delay grows in a straight line: with a base of 1000 ms the waits are 1000, 2000 and 3000
    // ms. A time given by the server takes its place, even if it is shorter.
    const auto delay = failure.retryAfter.value_or(m_retries * settings.retryBaseDelay);
    writeLog(LogWarning, kDownloadTag,
             "task transient failure: task=%llu, error=%d, status=%d, retry=%d/%d, delayMs=%d, "
             "committed=%lld, url='%s'",
             m_id, error, m_httpStatus, m_retries, settings.maxRetries, int(delay.count()),
             m_committedBytes, m_logUrl.data());
    askDisk([id = m_id](Disk& disk) { return disk.close(id); },
            [this, delay](const DiskOpResult& closed) { onRetryClosed(closed, delay); });
}

void DownloadTask::onRetryClosed(const DiskOpResult& closed, std::chrono::milliseconds delay)
{
    const int maxRetries = m_context.transfers.settings.maxRetries;
    if (!closed.ok) {
        writeLog(LogError, kDownloadTag, "retry preparation failed: task=%llu, retry=%d/%d", m_id,
                 m_retries, maxRetries);
        return complete(VyrDownloadError::Disk, m_httpStatus);
    }
    // Frees the slot for the length of the wait, and the signal below lets the scheduler give it
    // to another task.
    suspend(closed);
    m_state = TaskState::RetryWaiting;
    writeLog(LogInfo, kDownloadTag,
             "retry waiting: task=%llu, retry=%d/%d, delayMs=%d, persisted=%lld, active=%d, "
             "url='%s'",
             m_id, m_retries, maxRetries, int(delay.count()), m_committedBytes,
             m_context.activeCount, m_logUrl.data());
    emit schedulingChanged();

    // With the task as context, the timer does nothing once the task is deleted. When it fires,
    // the task only joins the queue again and has to win a slot like any other.
    QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, maxRetries] {
        m_state = TaskState::Queued;
        writeLog(LogInfo, kDownloadTag,
                 "retry ready: task=%llu, retry=%d/%d, priority=%s, url='%s'", m_id, m_retries,
                 maxRetries, downloadPriorityName(m_priority), m_logUrl.data());
        emit schedulingChanged();
    });
}

void DownloadTask::cleanupAfterFailure(const DownloadFailure& failure)
{
    askDisk([id = m_id, target = m_target, keep = failure.partial == Partial::Keep](
                Disk& disk) { return keep ? disk.close(id) : disk.discard(id, target); },
            [this, error = failure.error](const DiskOpResult& cleaned) {
                // A failed cleanup is only logged; subscribers still get the error that ended the
                // download.
                if (!cleaned.ok) {
                    writeLog(LogError, kDownloadTag,
                             "failure cleanup failed: task=%llu, error=%d, status=%d", m_id,
                             int(error), m_httpStatus);
                }
                complete(error, m_httpStatus);
            });
}

/// The closed file's size includes a write whose answer was voided, so it is the offset to trust.
void DownloadTask::suspend(const DiskOpResult& closed)
{
    // Say 400 bytes were acknowledged and 100 more were written unseen: the file closes at 500,
    // and the next request starts there. A reported size of 0 leaves the last known count in
    // place.
    if (closed.bytes > 0)
        m_committedBytes = closed.bytes;
    m_target.partialBytes = m_committedBytes;
    releaseSlot();
}

void DownloadTask::releaseSlot()
{
    // The exchange makes a second call harmless. A task that gave up its slot in suspend() and is
    // later completed does not lower the count twice.
    if (std::exchange(m_holdsSlot, false))
        --m_context.activeCount;
}

void DownloadTask::complete(VyrDownloadError error, int status, bool fromCache)
{
    // Also voids any pending disk answer, so a late one cannot complete the task a second time.
    endTransfer(TaskState::Closing);
    releaseSlot();
    // Slot and path are both free before finished() is emitted, because the scheduler starts
    // waiting tasks from within that signal.
    m_context.reservations.release(m_target.finalPath, m_id);
    m_reporter.finish({.url = m_url,
                       .path = m_target.finalPath,
                       .error = error,
                       .status = status,
                       .fromCache = fromCache,
                       .bytes = m_committedBytes},
                      m_responseMetadata.totalSize, reportFileName());
    emit finished();
}

QString DownloadTask::reportFileName() const
{
    // The path on disk comes first, as its name may differ from the one requested; the stored
    // metadata, the submitted name and the address follow in that order.
    if (!m_target.finalPath.isEmpty())
        return QFileInfo(m_target.finalPath).fileName();
    if (!m_responseMetadata.fileName.isEmpty())
        return m_responseMetadata.fileName;
    return m_fileName.isEmpty() ? m_url.fileName(QUrl::FullyDecoded) : m_fileName;
}
