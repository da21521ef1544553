/*
 * Unpacks a model zip into a staging directory and swaps that into the final place, or marks an
 * already filled directory as ready. extractVerified holds a lock for its final directory
 * throughout; extractAll walks the archive and extractEntry checks and writes one entry, adding to
 * a shared Counts. The model search and the ready marker follow while the files are still in
 * staging, then swapIntoPlace renames. Error codes travel up unchanged, and a failure along the
 * way clears the staging directory. HealLegacy works on a directory in place and needs no zip.
 */
#include "pet/bundle/ZipExtractor.h"

#include "core/log/Log.h"
#include "pet/bundle/Live2DCache.h"

#include <minizip/unzip.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <array>
#include <memory>
#include <mutex>

namespace lumiaro {

namespace {

constexpr char kTag[] = "ZipExtractor";
constexpr qsizetype kNameBufferBytes = 1024;
constexpr qint64 kChunkBytes = 8192;

// The log calls take constData() from this result, so it must live until the call is over: a
// temporary within the call does, a stored pointer would not.
QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

bool canceled(const ExtractOptions& options)
{
    return options.cancel && options.cancel->load();
}

/// One lock per final directory, for the life of the process: the pet's install and the warm-up's
/// may aim at the same model, and their swaps, backups and zip holds must not interleave.
std::shared_ptr<std::mutex> installLockFor(const QString& finalDir)
{
    static std::mutex guard;
    static QHash<QString, std::shared_ptr<std::mutex>> locks;
    // The key is the cleaned absolute path, so "pets/a/../cat" and "pets/cat" share one lock.
    const QString key = QDir::cleanPath(QFileInfo(finalDir).absoluteFilePath());
    // The guard covers only the lookup. The caller locks the returned mutex after the guard is
    // released, so a long install holds up only installs into the same directory.
    const std::lock_guard lock(guard);
    auto& entry = locks[key];
    if (!entry)
        entry = std::make_shared<std::mutex>();
    return entry;
}

// Runs whenever the Zip handle goes out of scope or is reset, so the early returns of
// extractVerified need no closing code of their own.
struct ZipCloser {
    void operator()(void* zip) const
    {
        unzCloseCurrentFile(zip);
        unzClose(zip);
    }
};
using Zip = std::unique_ptr<void, ZipCloser>;

// Running totals for one archive. extractEntry tests the limits against them, and they end up in
// both the result and the ready marker.
struct Counts {
    int entries = 0;
    qint64 bytes = 0;
};

// Deletes backups that an earlier swap left beside the final directory. It must run under the
// install lock, or it could delete the backup of a swap in progress.
void removeStaleBackups(const QString& finalDir)
{
    const QFileInfo final(finalDir);
    QDir parent = final.absoluteDir();
    // Must match the name that swapIntoPlace builds. For "cat" it finds "cat.old.123" but not
    // "cat2.old.123".
    const QString prefix = final.fileName() + QStringLiteral(".old.");
    const QStringList names = parent.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!name.startsWith(prefix, Qt::CaseSensitive))
            continue;
        clearDirectory(parent.filePath(name));
        // rmdir removes only an empty directory, so the contents have to go first.
        parent.rmdir(name);
    }
}

// Writes the archive's current entry below staging. The name is checked before a path is built
// from it, the limits before anything is created, and the counts grow only once the entry is in
// place.
int extractEntry(unzFile zip, const QString& staging, const ExtractOptions& options, Counts& counts)
{
    unz_file_info64 info{};
    std::array<char, kNameBufferBytes> name{};
    if (unzGetCurrentFileInfo64(zip, &info, name.data(), name.size(), nullptr, 0, nullptr, 0)
        != UNZ_OK) {
        writeLog(LogWarning, kTag, "extractVerified: get file info failed");
        return ZipExtractor::InputOutput;
    }
    // A name that does not fit the buffer would arrive cut off, and the checks below would judge a
    // different name. 1023 bytes pass, 1024 are refused.
    if (info.size_filename >= static_cast<uLong>(kNameBufferBytes)) {
        writeLog(LogWarning, kTag, "extractVerified: entry name too long (%llu bytes), rejected",
                 static_cast<unsigned long long>(info.size_filename));
        return ZipExtractor::UnsafeEntry;
    }
    const QString entryName = QString::fromUtf8(name.data(), info.size_filename);
    const QByteArray logName = utf8(entryName);
    if (!isPathInside(entryName, staging)) {
        writeLog(LogWarning, kTag, "extractVerified: zip slip rejected, entry='%s'",
                 logName.constData());
        return ZipExtractor::UnsafeEntry;
    }
    const ExtractLimits& limits = options.limits;
    const QString target = QDir(staging).filePath(entryName);
    // Both signs are needed: an empty file has size zero too, but its name does not end in a
    // slash.
    const bool isDirectory =
        info.uncompressed_size == 0 && (entryName.endsWith('/') || entryName.endsWith('\\'));
    // A directory is an entry like any file, so it counts against the entry limit too: an archive
    // of nothing but directories must not grow without bound.
    if (counts.entries + 1 > limits.maxEntries
        || (!isDirectory
            && (counts.bytes > limits.maxTotalBytes
                || static_cast<qint64>(info.uncompressed_size) > limits.maxEntryBytes))) {
        writeLog(LogWarning, kTag, "extractVerified: limits exceeded before entry='%s'",
                 logName.constData());
        return ZipExtractor::Limits;
    }
    if (isDirectory) {
        if (!QDir().mkpath(target)) {
            writeLog(LogWarning, kTag, "extractVerified: mkdir entry failed, entry='%s'",
                     logName.constData());
            return ZipExtractor::MakeDirectory;
        }
        ++counts.entries;
        return ZipExtractor::Ok;
    }
    // An archive may hold a file without an entry for its directory. Parents made here do not
    // raise the entry count.
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        writeLog(LogWarning, kTag, "extractVerified: mkdir parent failed, entry='%s'",
                 logName.constData());
        return ZipExtractor::MakeDirectory;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        writeLog(LogWarning, kTag, "extractVerified: open current file failed, entry='%s'",
                 logName.constData());
        return ZipExtractor::InputOutput;
    }
    // QSaveFile writes to a temporary file and puts it under the target name only at commit, so a
    // canceled or failed entry leaves no partial file there. A later entry of the same name
    // replaces the earlier one and counts again.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        unzCloseCurrentFile(zip);
        writeLog(LogWarning, kTag, "extractVerified: create file failed, entry='%s'",
                 logName.constData());
        return ZipExtractor::InputOutput;
    }
    std::array<char, kChunkBytes> chunk{};
    qint64 entryBytes = 0;
    bool overLimit = false;
    int read = 0;
    // Zero ends the entry and a negative value is a read error; both leave the loop and are told
    // apart after the close.
    while ((read = unzReadCurrentFile(zip, chunk.data(), chunk.size())) > 0) {
        if (canceled(options)) {
            unzCloseCurrentFile(zip);
            out.cancelWriting();
            writeLog(LogInfo, kTag, "extractVerified: canceled inside entry='%s'",
                     logName.constData());
            return ZipExtractor::Canceled;
        }
        entryBytes += read;
        // The check before the loop did not add this entry to the total, so the sum is kept here,
        // before each write. With a total limit of 20000, 15000 bytes done and a first chunk of
        // 8192, the entry got past that check but stops here at 23192.
        if (counts.entries + 1 > limits.maxEntries
            || entryBytes + counts.bytes > limits.maxTotalBytes
            || entryBytes > limits.maxEntryBytes) {
            overLimit = true;
            break;
        }
        if (out.write(chunk.data(), read) != read) {
            unzCloseCurrentFile(zip);
            out.cancelWriting();
            writeLog(LogWarning, kTag, "extractVerified: write file failed, entry='%s'",
                     logName.constData());
            return ZipExtractor::InputOutput;
        }
    }
    // minizip compares the checksum when a fully read entry is closed, so the close has to come
    // before the commit and its result must be kept. After an early stop the limit is reported
    // instead.
    const int closed = unzCloseCurrentFile(zip);
    if (overLimit) {
        out.cancelWriting();
        writeLog(LogWarning, kTag, "extractVerified: limits exceeded on entry='%s'",
                 logName.constData());
        return ZipExtractor::Limits;
    }
    if (closed != UNZ_OK) {
        out.cancelWriting();
        writeLog(LogWarning, kTag, "extractVerified: crc check failed rc=%d, entry='%s'", closed,
                 logName.constData());
        return ZipExtractor::Checksum;
    }
    if (read < 0) {
        out.cancelWriting();
        writeLog(LogWarning, kTag, "extractVerified: read zip entry failed, entry='%s'",
                 logName.constData());
        return ZipExtractor::InputOutput;
    }
    if (!out.commit()) {
        writeLog(LogWarning, kTag, "extractVerified: commit file failed, entry='%s'",
                 logName.constData());
        return ZipExtractor::InputOutput;
    }
    // Counted after the commit, so the totals cover only files that are in place.
    ++counts.entries;
    counts.bytes += entryBytes;
    return ZipExtractor::Ok;
}

int extractAll(unzFile zip, const QString& zipPath, const QString& staging,
               const ExtractOptions& options, Counts& counts)
{
    int step = unzGoToFirstFile(zip);
    // An archive without entries is no error at this point; extractVerified goes on to look for a
    // model in staging.
    if (step == UNZ_END_OF_LIST_OF_FILE)
        return ZipExtractor::Ok;
    while (true) {
        // Asked before each entry, so directories and empty files, which never get as far as the
        // chunk loop's check, can be canceled as well.
        if (canceled(options)) {
            writeLog(LogInfo, kTag, "extractVerified: canceled, zip='%s'",
                     utf8(zipPath).constData());
            return ZipExtractor::Canceled;
        }
        if (const int code = extractEntry(zip, staging, options, counts); code != 0)
            return code;
        step = unzGoToNextFile(zip);
        if (step == UNZ_END_OF_LIST_OF_FILE)
            return ZipExtractor::Ok;
        if (step != UNZ_OK) {
            writeLog(LogWarning, kTag, "extractVerified: next file failed");
            return ZipExtractor::InputOutput;
        }
    }
}

// Moves the old directory aside, renames staging to the final name and only then deletes the old
// one. Between the two renames the final directory does not exist. If the second rename fails, the
// old directory is renamed back.
bool swapIntoPlace(const QString& staging, const QString& finalDir)
{
    QString backup;
    if (QFileInfo::exists(finalDir)) {
        // The time in milliseconds keeps the backup's name apart from earlier ones; the part
        // before it is what removeStaleBackups looks for.
        backup = finalDir + QStringLiteral(".old.")
                 + QString::number(QDateTime::currentMSecsSinceEpoch());
        if (!QDir().rename(finalDir, backup)) {
            writeLog(LogWarning, kTag, "extractVerified: rename final to backup failed, dir='%s'",
                     utf8(finalDir).constData());
            return false;
        }
    }
    // On a first install the parent directory may not exist yet, and a rename does not create it.
    QDir().mkpath(QFileInfo(finalDir).absolutePath());
    if (QDir().rename(staging, finalDir)) {
        if (!backup.isEmpty()) {
            clearDirectory(backup);
            QDir().rmdir(backup);
        }
        return true;
    }
    writeLog(LogWarning, kTag, "extractVerified: rename staging to final failed, dir='%s'",
             utf8(finalDir).constData());
    if (!backup.isEmpty() && !QDir().rename(backup, finalDir))
        writeLog(LogWarning, kTag, "extractVerified: rollback failed, backup kept at '%s'",
                 utf8(backup).constData());
    return false;
}

}

ExtractResult ZipExtractor::extractVerified(const QString& zipPath, const QString& finalDir,
                                            const ExtractOptions& options)
{
    ExtractResult result;
    result.finalDir = finalDir;
    // The result keeps its initial error of 1, which is CannotOpen, and nothing on disk is
    // touched.
    if (zipPath.isEmpty() || finalDir.isEmpty())
        return result;

    // The shared pointer is declared before the guard, so the mutex outlives the unlocking at the
    // end of the function.
    const auto installLock = installLockFor(finalDir);
    const std::lock_guard installing(*installLock);

    removeStaleBackups(finalDir);
    const QString staging =
        options.stagingDir.isEmpty() ? finalDir + QStringLiteral(".staging") : options.stagingDir;
    // Entries, bytes and modelPath keep what was set before the failure, so a caller has to go by
    // error or committed, not by those fields.
    auto fail = [&](int code) {
        clearDirectory(staging);
        result.error = code;
        return result;
    };
    // Files from an interrupted run must not mix with the new ones: they would be swapped in too,
    // and the model search could find an old model.
    if (QFileInfo::exists(staging)) {
        clearDirectory(staging);
    } else if (!QDir().mkpath(staging)) {
        writeLog(LogWarning, kTag, "extractVerified: mkdir staging failed, dir='%s'",
                 utf8(staging).constData());
        result.error = MakeDirectory;
        return result;
    }

    Zip zip(unzOpen64(QFile::encodeName(zipPath).constData()));
    if (!zip) {
        writeLog(LogWarning, kTag, "extractVerified: unzOpen64 failed, zip='%s'",
                 utf8(zipPath).constData());
        return fail(CannotOpen);
    }
    Counts counts;
    if (const int code = extractAll(zip.get(), zipPath, staging, options, counts); code != 0)
        return fail(code);
    result.entries = counts.entries;
    result.bytes = counts.bytes;

    const QString model = findModel3File(staging);
    if (model.isEmpty()) {
        writeLog(LogWarning, kTag, "extractVerified: no .model3.json in staging, zip='%s'",
                 utf8(zipPath).constData());
        return fail(InputOutput);
    }
    result.modelPath = model;
    ReadyMarker marker;
    marker.entryCount = counts.entries;
    marker.totalBytes = counts.bytes;
    marker.model3 = model;
    // Written while the files are still in staging, so the rename brings the model and its marker
    // into place together.
    if (!writeReadyMarker(staging, marker))
        return fail(InputOutput);
    // The archive must be closed before the renames: Windows does not rename a file that is open
    // this way, nor move a directory that contains it.
    zip.reset();

    const QString holdPath = finalDir + QStringLiteral(".zip.hold");
    // A zip directly inside the final directory would move into the backup and be deleted with it.
    // So "pets/cat/cat.zip" waits as "pets/cat.zip.hold" during the swap.
    const bool holdZip =
        QFileInfo(zipPath).absolutePath() == QFileInfo(finalDir).absoluteFilePath();
    if (holdZip) {
        // QFile::rename does not overwrite, so a hold file left from an earlier run would make the
        // next step fail.
        if (QFileInfo::exists(holdPath) && !QFile::remove(holdPath)) {
            writeLog(LogWarning, kTag, "extractVerified: remove stale zip hold failed, path='%s'",
                     utf8(holdPath).constData());
            return fail(InputOutput);
        }
        if (!QFile::rename(zipPath, holdPath)) {
            writeLog(LogWarning, kTag, "extractVerified: hold zip failed, zip='%s'",
                     utf8(zipPath).constData());
            return fail(InputOutput);
        }
    }
    // The outcome is kept rather than returned at once, because the zip has to go back whether or
    // not the swap worked.
    const bool swapped = swapIntoPlace(staging, finalDir);
    if (holdZip) {
        // After a failed swap and a failed rollback the directory may be missing, and the zip
        // needs it to return to.
        QDir().mkpath(QFileInfo(zipPath).absolutePath());
        if (!QFile::rename(holdPath, zipPath))
            writeLog(LogWarning, kTag, "extractVerified: restore zip from hold failed, hold='%s'",
                     utf8(holdPath).constData());
    }
    if (!swapped)
        return fail(InputOutput);
    result.error = Ok;
    result.committed = true;
    return result;
}

QString HealLegacy(const QString& dir)
{
    const QDir root(dir);
    if (dir.isEmpty() || !root.exists()
        || root.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return {};
    // A directory that already has its marker returns empty as well, so an empty result does not
    // mean that the model is broken.
    if (QFileInfo::exists(root.filePath(QLatin1String(kLive2dReadyMarker))))
        return {};
    const QString model = findModel3File(dir);
    if (model.isEmpty() || !isPathInside(model, dir))
        return {};

    QFile file(root.filePath(model));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.readAll();
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    // Broken JSON or a missing section gives an empty object here, which the Moc check below then
    // turns away.
    const QJsonObject refs =
        QJsonDocument::fromJson(text).object().value(QLatin1String("FileReferences")).toObject();
    const QString moc = refs.value(QLatin1String("Moc")).toString();
    // A legacy model is complete only with its own files: a reference that leaves the directory
    // names nothing the model may load.
    auto present = [&](const QString& relative) {
        return isPathInside(relative, dir) && QFileInfo::exists(root.filePath(relative));
    };
    if (moc.isEmpty() || !present(moc))
        return {};
    // At least one texture is required and each one listed must exist. Other kinds of reference
    // are not looked at.
    const QJsonArray textures = refs.value(QLatin1String("Textures")).toArray();
    if (textures.isEmpty())
        return {};
    for (const QJsonValue& texture : textures) {
        if (!texture.isString() || !present(texture.toString()))
            return {};
    }

    int count = 0;
    qint64 bytes = 0;
    // The totals are taken from the disk, since there is no archive to count. Dot files and zips
    // are left out, and directories are not counted, so the entry count can be lower than
    // extractVerified gives for the same model.
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString name = entry.fileName();
        if (name.startsWith('.') || name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
            continue;
        ++count;
        bytes += entry.size();
    }
    ReadyMarker marker;
    marker.entryCount = count;
    marker.totalBytes = bytes;
    marker.model3 = model;
    // The marker is the only thing written, and it comes after all checks, so a directory that
    // fails one stays as it was.
    if (count <= 0 || !writeReadyMarker(dir, marker))
        return {};
    writeLog(LogInfo, kTag,
             "[Live2DPerf] HealLegacy: marker rebuilt, model3='%s', files=%d, bytes=%lld, "
             "dir='%s'",
             utf8(model).constData(), count, static_cast<long long>(bytes), utf8(dir).constData());
    return model;
}

}
