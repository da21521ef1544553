/*
 * Wraps the POSIX calls a file-backed store needs: opening, sizing, positioned writes, shared
 * mappings, one-byte locks and small path helpers. A handle is a plain file descriptor, and the
 * caller of `open` must pass it to `close`. Calls that report failure through `failed()` save
 * `errno` in a per-thread variable that `lastError()` reads. Success does not reset that value, so
 * it means something only right after such a failure on the same thread.
 */
#include "platform/StoreFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::storefile {

namespace {

thread_local int error = 0;

// Copies `errno` before a later library call can overwrite it, and returns false so that callers
// can write `call() == 0 || failed()`.
bool failed()
{
    error = errno;
    return false;
}

}

int lastError()
{
    return error;
}

size_t pageSize()
{
    // The function-local static is initialised once, even when several threads make the first call
    // together.
    static const size_t size = [] {
        const long reported = sysconf(_SC_PAGESIZE);
        return reported > 0 ? static_cast<size_t>(reported) : size_t(4096);
    }();
    return size;
}

Handle open(const std::filesystem::path& path, bool readOnly)
{
    // A read-only open does not create the file, so a missing one is an error there. O_CLOEXEC
    // keeps the descriptor out of programs started later.
    const int flags = (readOnly ? O_RDONLY : (O_RDWR | O_CREAT)) | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags, S_IRUSR | S_IWUSR);
    if (fd < 0)
        error = errno;
    return fd;
}

bool close(Handle handle)
{
    // Linux has already released the descriptor when close reports EINTR. A retry could close the
    // same number after another thread received it.
    if (::close(handle) == 0 || errno == EINTR)
        return true;
    return failed();
}

std::optional<uint64_t> size(Handle handle)
{
    struct stat info = {};
    if (fstat(handle, &info) != 0) {
        failed();
        return std::nullopt;
    }
    return static_cast<uint64_t>(info.st_size);
}

std::optional<uint64_t> sizeOfPath(const std::filesystem::path& path)
{
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0) {
        failed();
        return std::nullopt;
    }
    return static_cast<uint64_t>(info.st_size);
}

bool resize(Handle handle, uint64_t size)
{
    // Growing adds bytes that read as zero; shrinking discards the tail.
    return ::ftruncate(handle, static_cast<off_t>(size)) == 0 || failed();
}

bool writeAt(Handle handle, const void* data, size_t length, uint64_t offset)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // pwrite may accept only part of the data. If 4 of 10 bytes at offset 100 are written, the
    // next round asks for 6 at offset 104.
    while (length > 0) {
        const ssize_t written = ::pwrite(handle, bytes, length, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return failed();
        }
        bytes += written;
        offset += static_cast<uint64_t>(written);
        length -= static_cast<size_t>(written);
    }
    return true;
}

uint8_t* map(Handle handle, size_t length, bool readOnly)
{
    // MAP_SHARED carries stores through to the file and to other mappings of it. A writable
    // mapping needs a handle opened for writing, and a zero length fails.
    void* base = ::mmap(nullptr, length, readOnly ? PROT_READ : (PROT_READ | PROT_WRITE),
                        MAP_SHARED, handle, 0);
    // mmap reports failure as MAP_FAILED, which is not null, so it is translated here for callers
    // that test the pointer.
    if (base == MAP_FAILED) {
        failed();
        return nullptr;
    }
    return static_cast<uint8_t*>(base);
}

bool unmap(uint8_t* base, size_t length)
{
    return ::munmap(base, length) == 0 || failed();
}

bool flushMapping(uint8_t* base, size_t length)
{
    // `base` must lie on a page boundary. MS_SYNC returns only once the write-back has finished.
    return ::msync(base, length, MS_SYNC) == 0 || failed();
}

bool flushFile(Handle handle)
{
    return ::fsync(handle) == 0 || failed();
}

bool lockFirstByte(Handle handle, LockMode mode, bool wait)
{
    // The zeroing is required: open-file-description locks are refused unless `l_pid` is 0.
    struct flock region = {};
    region.l_type = mode == LockMode::Unlock   ? F_UNLCK
                    : mode == LockMode::Shared ? F_RDLCK
                                               : F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = 0;
    region.l_len = 1;
    for (;;) {
        // These locks belong to the open file description, not the process, so two separate opens
        // in one process also exclude each other. Without `wait`, a conflicting lock returns false
        // at once.
        if (fcntl(handle, wait ? F_OFD_SETLKW : F_OFD_SETLK, &region) == 0)
            return true;
        if (errno != EINTR)
            return failed();
    }
}

PathKind pathKind(const std::filesystem::path& path)
{
    struct stat info = {};
    // Any stat failure reads as Missing, including a parent folder that may not be searched.
    // Symbolic links are followed.
    if (::stat(path.c_str(), &info) != 0)
        return PathKind::Missing;
    return S_ISDIR(info.st_mode) ? PathKind::Directory : PathKind::Other;
}

bool makeDirectory(const std::filesystem::path& path)
{
    // Creates one level only, so the parent must exist. A path that is already there counts as
    // success.
    return ::mkdir(path.c_str(), S_IRWXU) == 0 || errno == EEXIST || failed();
}

bool removeFile(const std::filesystem::path& path)
{
    return ::unlink(path.c_str()) == 0 || failed();
}

bool renameFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // An existing target file is replaced atomically. Both paths must be on the same file system.
    return ::rename(from.c_str(), to.c_str()) == 0 || failed();
}

std::optional<std::filesystem::path> createUniqueFile(const std::filesystem::path& folder,
                                                      const std::string& prefix)
{
    // mkstemp overwrites the six X characters in this buffer, so the string must be writable and
    // is read back as the result. The empty file stays on disk and keeps the name taken.
    std::string pattern = (folder / (prefix + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        failed();
        return std::nullopt;
    }
    ::close(fd);
    return std::filesystem::path(pattern);
}

bool exists(const std::filesystem::path& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

bool writeWholeFile(const std::filesystem::path& path, const void* data, size_t length)
{
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return failed();
    // `writeAt` has already saved its error by the time the descriptor is closed, so the close
    // cannot disturb it.
    const bool ok = writeAt(fd, data, length, 0);
    ::close(fd);
    return ok;
}

std::vector<uint8_t> readWholeFile(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened gives the same empty result as an empty file, and `lastError()`
    // is not updated.
    if (fd < 0)
        return bytes;
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(fd);
    return bytes;
}

}
