/*
 * Carries a download from planned paths to a finished file. Preparing only inspects the disk,
 * apart from creating the directory, and its result is handed back to the later steps. Opening
 * puts the part file into a map by task number, writes append to it, and closing, finalizing or
 * discarding takes it out again. The map has no lock, so these calls must stay on one thread,
 * which posting them ensures. The order of the disk steps matters throughout: a stop between two
 * of them must leave files that the next preparation understands.
 */
#include "download/disk/VyrDownloadDiskWorker.h"

#include "download/common/DownloadLog.h"
#include "download/common/DownloadNaming.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using Status = DiskPrepareResult::Status;

namespace {

// The paths stay empty and the sizes 0, so only the status of such a result means anything.
DiskPrepareResult withStatus(Status status)
{
    DiskPrepareResult result;
    result.status = status;
    return result;
}

bool ensureDirectory(const QString& path)
{
    if (!QFileInfo::exists(path) && !QDir().mkpath(path)) {
        writeLog(LogError, kDownloadTag, "disk prepare: mkdir failed, dir='%s'",
                 qUtf8Printable(path));
        return false;
    }
    // A plain file at that path passes the check above and is caught here.
    if (!QFileInfo(path).isDir()) {
        writeLog(LogError, kDownloadTag, "disk prepare: target is not directory, path='%s'",
                 qUtf8Printable(path));
        return false;
    }
    return true;
}

// Decides by what lies at the three paths. `Ready` covers both a fresh start, with `partialBytes`
// 0, and a resume, where it is the size of the part file.
DiskPrepareResult prepareForName(const QString& url, const QString& urlKey,
                                 const QString& targetDir, const QString& fileName)
{
    DiskPrepareResult result = withStatus(Status::Ready);
    result.finalPath = QDir(targetDir).filePath(fileName);
    result.partPath = result.finalPath + kPartSuffix;
    result.metadataPath = result.finalPath + kMetadataSuffix;

    // A file under the final name settles the matter before any partial data is looked at.
    if (const QFileInfo existing(result.finalPath); existing.exists()) {
        result.status = Status::Complete;
        result.finalBytes = existing.size();
        return result;
    }

    const auto startFresh = [&] {
        // The validators stay empty, the total size -1 and `partialBytes` 0, so nothing of an
        // earlier attempt reaches the new one.
        result.metadata.url = url;
        result.metadata.urlKey = urlKey;
        result.metadata.fileName = fileName;
        return result;
    };
    const QFileInfo part(result.partPath);
    if (!part.exists() && !QFileInfo::exists(result.metadataPath))
        return startFresh();

    const auto stored = readMetadata(result.metadataPath);
    // Both key and name must match. A missing or unreadable record never counts as ours.
    const bool ours = stored && stored->urlKey == urlKey && stored->fileName == fileName;
    if (part.exists() && ours) {
        result.metadata = *stored;
        // `open` compares this size with the file again before it resumes.
        result.partialBytes = part.size();
        return result;
    }
    // Its own resume data without the data it described, as a stop between the two removals of a
    // discard, or between recording a fresh start and making its part file, leaves it: nothing
    // is lost by starting over, and refusing would refuse this download for good.
    if (ours) {
        writeLog(LogInfo, kDownloadTag,
                 "disk prepare: resume data without part, start over, final='%s'",
                 qUtf8Printable(result.finalPath));
        return startFresh();
    }

    // What is left is a part file without a matching record, or a record that is foreign or
    // unreadable. Neither is overwritten.
    writeLog(LogWarning, kDownloadTag, "disk prepare: partial path conflict, final='%s'",
             qUtf8Printable(result.finalPath));
    result.status = Status::PartialPathConflict;
    return result;
}

// Finds the name that an earlier attempt at the same address was given, by reading the records in
// the directory. The first usable one wins.
DiskPrepareResult findEarlierAttempt(const QString& url, const QString& urlKey,
                                     const QString& targetDir)
{
    // Subdirectories are not searched. Hidden files are included because a download's name may
    // begin with a dot.
    QDirIterator entries(targetDir, {u'*' + kMetadataSuffix}, QDir::Files | QDir::Hidden);
    while (entries.hasNext()) {
        const auto stored = readMetadata(entries.next());
        // The file may itself have been downloaded, so its name must not lead elsewhere.
        if (!stored || stored->urlKey != urlKey
            || stored->fileName != sanitizeFileName(stored->fileName))
            continue;
        DiskPrepareResult result = prepareForName(url, urlKey, targetDir, stored->fileName);
        // Only an attempt with data left names the file; the response names it otherwise.
        const bool resumable = result.status == Status::Ready && QFileInfo::exists(result.partPath);
        // `Complete` occurs when a record still lies beside its finished file, as after a stop
        // between the rename and the cleanup in `finalize`.
        if (resumable || result.status == Status::Complete) {
            writeLog(LogInfo, kDownloadTag,
                     "disk prepare: restored filename from metadata, file='%s', partial=%lld",
                     qUtf8Printable(stored->fileName), result.partialBytes);
            return result;
        }
    }
    return withStatus(Status::RemoteNameRequired);
}

bool removeIfPresent(const QString& path)
{
    // A file that is already gone counts as removed, so a discard can be repeated.
    return !QFileInfo::exists(path) || QFile::remove(path);
}

bool removePartialData(const DiskPrepareResult& prepared)
{
    // The part goes first. A stop after it leaves a record alone, which `prepareForName` starts
    // over from; the other order would leave a part without a record, which it reports as a
    // conflict. The second removal is tried even when the first fails.
    const bool partRemoved = removeIfPresent(prepared.partPath);
    return removeIfPresent(prepared.metadataPath) && partRemoved;
}

QString errorText(const QFile& file, const QString& fallback)
{
    // A short write may set no error, and the log would then say nothing useful.
    return file.error() == QFile::NoError ? fallback : file.errorString();
}

}

VyrDownloadDiskWorker::~VyrDownloadDiskWorker()
{
    // After an earlier shutdown the map is empty and this closes nothing.
    shutdownWorker();
}

DiskPrepareResult VyrDownloadDiskWorker::prepare(const QString& url, const QString& urlKey,
                                                 const QString& targetDir, const QString& fileName)
{
    if (!ensureDirectory(targetDir))
        return withStatus(Status::Failed);
    // Without a name the answer may be `RemoteNameRequired`; a later call with the name then takes
    // the other path.
    return fileName.isEmpty() ? findEarlierAttempt(url, urlKey, targetDir)
                              : prepareForName(url, urlKey, targetDir, fileName);
}

// Leaves the task with an open part file positioned for the next byte, or with none at all on
// failure. Resuming requires the part to be exactly as large as `prepare` saw it.
DiskOpResult VyrDownloadDiskWorker::open(quint64 taskId, const DiskPrepareResult& prepared,
                                         const DownloadMetadata& metadata, bool resume)
{
    // Closes a file left from an earlier `open` of the same task before its size is looked at or
    // changed.
    m_openFiles.erase(taskId);
    auto file = std::make_unique<QFile>(prepared.partPath);

    // The range was asked from the size seen before; bytes appended elsewhere would not line up.
    if (resume && (!file->exists() || file->size() != prepared.partialBytes)) {
        writeLog(LogError, kDownloadTag,
                 "disk open: part file changed, task=%llu, path='%s', expected=%lld, actual=%lld",
                 taskId, qUtf8Printable(prepared.partPath), prepared.partialBytes,
                 file->exists() ? file->size() : qint64(-1));
        return {};
    }

    // Old bytes go before the new validators are recorded, or a crash would leave them vouched for.
    const bool mayRecord = resume || file->size() == 0 || file->resize(0);
    // The record is written before the part file is created, so a stop here leaves a record alone,
    // which can start over. A missing part has size 0 and needs no emptying. If emptying fails,
    // nothing is recorded and the check below reports it.
    if (mayRecord && !writeMetadata(prepared.metadataPath, metadata)) {
        writeLog(LogError, kDownloadTag, "disk open: metadata write failed, task=%llu, path='%s'",
                 taskId, qUtf8Printable(prepared.metadataPath));
        return {};
    }

    // Unbuffered, so that a full disk fails the very write that meets it.
    const QIODevice::OpenMode mode =
        resume ? QIODevice::ReadWrite : QIODevice::WriteOnly | QIODevice::Truncate;
    // Resuming opens for reading too, because `WriteOnly` by itself would truncate the file.
    if (!mayRecord || !file->open(mode | QIODevice::Unbuffered)) {
        writeLog(LogError, kDownloadTag,
                 "disk open: part open failed, task=%llu, path='%s', error='%s'", taskId,
                 qUtf8Printable(prepared.partPath), qUtf8Printable(file->errorString()));
        return {};
    }
    const qint64 size = file->size();
    // The file opens at position 0; without the seek, new bytes would overwrite the first ones.
    if (resume && !file->seek(size)) {
        writeLog(LogError, kDownloadTag, "disk open: seek failed, task=%llu, path='%s', error='%s'",
                 taskId, qUtf8Printable(prepared.partPath), qUtf8Printable(file->errorString()));
        return {};
    }

    // Only a file that passed every step enters the map. On the returns above, the pointer closes
    // it.
    m_openFiles[taskId] = std::move(file);
    writeLog(LogInfo, kDownloadTag, "disk open: task=%llu, resume=%d, bytes=%lld, part='%s'",
             taskId, resume, size, qUtf8Printable(prepared.partPath));
    // The size is where writing starts: 300 when resuming after 300 bytes, 0 after a fresh start.
    return {true, size};
}

DiskOpResult VyrDownloadDiskWorker::write(quint64 taskId, const QByteArray& chunk)
{
    const auto entry = m_openFiles.find(taskId);
    if (entry == m_openFiles.end()) {
        writeLog(LogError, kDownloadTag, "disk write failed: task=%llu, part file is not open",
                 taskId);
        return {};
    }
    QFile& file = *entry->second;
    const qint64 written = file.write(chunk);
    // Either -1 or a short count is a failure. The file stays open in the map, so the task still
    // has to be closed or discarded.
    if (written != chunk.size()) {
        writeLog(LogError, kDownloadTag,
                 "disk write failed: task=%llu, written=%lld, expected=%lld, error='%s'", taskId,
                 written, qint64(chunk.size()),
                 qUtf8Printable(errorText(file, u"short disk write"_s)));
        return {};
    }
    // The position equals the total so far: a chunk of 100 after a resume at 300 gives 400.
    return {true, file.pos()};
}

DiskOpResult VyrDownloadDiskWorker::close(quint64 taskId)
{
    // Taking the entry out hands the file to this function, so it is closed on return even when
    // the flush fails.
    const auto entry = m_openFiles.extract(taskId);
    // A task with no open file succeeds, which lets `finalize` and `discard` call this at any
    // time. The 0 then says nothing about the size of a part file on disk.
    if (!entry)
        return {true, 0};
    QFile& file = *entry.mapped();
    if (!file.flush()) {
        writeLog(LogError, kDownloadTag, "disk close: flush failed, task=%llu, error='%s'", taskId,
                 qUtf8Printable(errorText(file, u"flush failed"_s)));
        return {};
    }
    const qint64 size = file.size();
    writeLog(LogDebug, kDownloadTag, "disk close: task=%llu, bytes=%lld", taskId, size);
    return {true, size};
}

DiskOpResult VyrDownloadDiskWorker::finalize(quint64 taskId, const DiskPrepareResult& prepared,
                                             qint64 expectedSize)
{
    // The file must be closed before the rename, which Windows refuses for a file still open here.
    if (!close(taskId).ok)
        return {};

    const qint64 size = QFileInfo(prepared.partPath).size();
    // A missing file has size 0 and fails too. With 500 expected, 499 bytes fail; with -1
    // expected, they pass. The partial data stays in place.
    if (size <= 0 || (expectedSize > 0 && size != expectedSize)) {
        writeLog(LogError, kDownloadTag,
                 "disk finalize: size mismatch, task=%llu, actual=%lld, expected=%lld", taskId,
                 size, expectedSize);
        return {};
    }

    // `QFile::rename` does not replace an existing file. The one that is there wins, and the size
    // returned is its own, not that of the downloaded data.
    if (const QFileInfo existing(prepared.finalPath); existing.exists()) {
        removePartialData(prepared);
        writeLog(LogInfo, kDownloadTag,
                 "disk finalize: final appeared during download, use existing, task=%llu, "
                 "path='%s'",
                 taskId, qUtf8Printable(prepared.finalPath));
        return {true, existing.size()};
    }

    if (!QFile::rename(prepared.partPath, prepared.finalPath)) {
        writeLog(LogError, kDownloadTag,
                 "disk finalize: rename failed, task=%llu, part='%s', final='%s'", taskId,
                 qUtf8Printable(prepared.partPath), qUtf8Printable(prepared.finalPath));
        return {};
    }
    // The record goes only after the rename. Until then it is what identifies the part file.
    if (!removeIfPresent(prepared.metadataPath)) {
        writeLog(LogError, kDownloadTag,
                 "disk finalize: metadata cleanup failed, task=%llu, path='%s'", taskId,
                 qUtf8Printable(prepared.metadataPath));
        return {};
    }
    writeLog(LogInfo, kDownloadTag, "disk finalize: success, task=%llu, bytes=%lld, final='%s'",
             taskId, size, qUtf8Printable(prepared.finalPath));
    return {true, size};
}

DiskOpResult VyrDownloadDiskWorker::discard(quint64 taskId, const DiskPrepareResult& prepared)
{
    const bool closed = close(taskId).ok;
    // The removal stands first in the condition so that it runs even when closing failed.
    if (!removePartialData(prepared) || !closed) {
        writeLog(LogError, kDownloadTag, "disk discard failed: task=%llu, closeOk=%d, part='%s'",
                 taskId, closed, qUtf8Printable(prepared.partPath));
        return {};
    }
    writeLog(LogInfo, kDownloadTag, "disk discard: task=%llu, part='%s'", taskId,
             qUtf8Printable(prepared.partPath));
    return {true, 0};
}

void VyrDownloadDiskWorker::shutdownWorker()
{
    const int closed = int(m_openFiles.size());
    // Destroying the files closes them. Parts and records stay on disk, ready for a resume.
    m_openFiles.clear();
    writeLog(LogInfo, kDownloadTag, "disk worker shutdown: closed=%d", closed);
}
