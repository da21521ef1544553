/*
 * Checks a zip archive against an expected hash and unpacks it through a staging folder beside the
 * destination. Entries are extracted one after another, and the first error ends the work and is
 * handed up unchanged. The destination is replaced after the whole archive has been extracted, so
 * a bad archive leaves an existing folder as it was.
 */
#include "sdk/dispra/Package.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <minizip/unzip.h>

#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace dispra {
namespace {

constexpr qsizetype kBufferBytes = 256 * 1024;
constexpr size_t kLongestEntryName = 1024;

// The upper half of an entry's external attributes is its Unix mode.
constexpr int kModeShift = 16;
constexpr unsigned kTypeMask = 0170000;
constexpr unsigned kLinkType = 0120000;
constexpr unsigned kOwnerMayExecute = 0100;

bool hasSha256(const QString& path, const QByteArray& sha256)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // toHex() yields lower-case digits, so an expected hash in upper case does not match.
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) && hash.result().toHex() == sha256;
}

/// Backslashes and colons are refused everywhere, because on Windows they lead elsewhere.
bool staysInside(const QString& name)
{
    // Whole path segments are compared: "a/../b" is refused, while "a..b" is an ordinary name.
    return !name.isEmpty() && !name.startsWith(u'/') && !name.contains(u'\\')
           && !name.contains(u':') && !name.split(u'/').contains(".."_L1);
}

Error diskError(const QString& path)
{
    return {ErrorCode::Disk, "cannot write "_L1 + path};
}

Error damaged()
{
    return {ErrorCode::BadPackage, u"the package is not a sound zip file"_s};
}

Error extractFile(unzFile zip, const QString& path, bool executable)
{
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).path())
        || !file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return diskError(path);
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return damaged();

    QByteArray buffer(kBufferBytes, Qt::Uninitialized);
    int count = 0;
    // A positive count is data, zero is the end of the entry and a negative value is a read or
    // decompression error.
    while ((count = unzReadCurrentFile(zip, buffer.data(), kBufferBytes)) > 0) {
        if (file.write(buffer.constData(), count) != count)
            return diskError(path);
    }
    // Closing a fully read entry is where minizip reports a checksum mismatch, so its result
    // counts as much as the reads.
    if (count < 0 || unzCloseCurrentFile(zip) != UNZ_OK)
        return damaged();

    constexpr auto execute = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    if (executable && !file.setPermissions(file.permissions() | execute))
        return diskError(path);
    return {};
}

Error extractEntry(unzFile zip, const QDir& folder)
{
    unz_file_info64 info;
    std::array<char, kLongestEntryName> rawName;
    // A name longer than the buffer would arrive cut off and is rejected. One that fills it
    // exactly has no terminating zero, which is why the length is passed on below.
    if (unzGetCurrentFileInfo64(zip, &info, rawName.data(), rawName.size(), nullptr, 0, nullptr, 0)
            != UNZ_OK
        || info.size_filename > rawName.size())
        return damaged();

    const QString name = QString::fromUtf8(rawName.data(), qsizetype(info.size_filename));
    // Attributes of 0x81ED0000 give mode 0100755: a regular file, as the type bits are 0100000,
    // and executable, as 0100 is set.
    const unsigned mode = info.external_fa >> kModeShift;
    if (!staysInside(name) || (mode & kTypeMask) == kLinkType)
        return {ErrorCode::BadPackage, "the package has an unsafe entry: "_L1 + name};
    // Zip files mark a folder entry by a trailing slash; it has no contents to extract.
    if (name.endsWith(u'/'))
        return folder.mkpath(name) ? Error() : diskError(folder.filePath(name));
    return extractFile(zip, folder.filePath(name), mode & kOwnerMayExecute);
}

Error extractAll(const QString& archive, const QDir& folder)
{
    const std::unique_ptr<void, decltype(&unzClose)> zip(
        unzOpen64(QFile::encodeName(archive).constData()), &unzClose);
    if (!zip)
        return damaged();
    int status = unzGoToFirstFile(zip.get());
    for (; status == UNZ_OK; status = unzGoToNextFile(zip.get())) {
        if (Error error = extractEntry(zip.get(), folder))
            return error;
    }
    // The loop also stops on a damaged directory, so only the end-of-list status counts as
    // success.
    return status == UNZ_END_OF_LIST_OF_FILE ? Error() : damaged();
}

}

Error unpackPackage(const QString& archive, const QByteArray& sha256, const QString& folder)
{
    if (!hasSha256(archive, sha256))
        return {ErrorCode::BadPackage, u"the package does not have the signed SHA-256"_s};

    QDir staging(folder + ".unpacking"_L1);
    // Clears what an interrupted run may have left, so that stale files do not end up in the
    // package.
    if (!staging.removeRecursively() || !QDir().mkpath(staging.path()))
        return diskError(staging.path());
    Error error = extractAll(archive, staging);
    // The old folder has to go first, because a rename does not replace an existing folder.
    if (!error && !(QDir(folder).removeRecursively() && QDir().rename(staging.path(), folder)))
        error = diskError(folder);
    if (error)
        staging.removeRecursively();
    return error;
}

}
