#include "kvstore/MemoryFile.h"

#include "kvstore/CoreLog.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qvst {

namespace fs = std::filesystem;

namespace {

constexpr mode_t FileMode = S_IRUSR | S_IWUSR;

size_t roundUpToPage(size_t size)
{
    const size_t page = pageSize();
    if (size < page)
        return page;
    return (size + page - 1) / page * page;
}

}

size_t pageSize()
{
    static const size_t size = [] {
        const long reported = sysconf(_SC_PAGESIZE);
        return reported > 0 ? static_cast<size_t>(reported) : size_t(4096);
    }();
    return size;
}

MemoryFile::MemoryFile(fs::path path, size_t expectedCapacity, bool readOnly, bool closeAfterMap,
    InterProcessLock* ownLock)
    : m_path(std::move(path))
    , m_pathText(m_path.string())
    , m_readOnly(readOnly)
    , m_closeAfterMap(closeAfterMap)
{
    if (open())
        reloadFromFile(expectedCapacity, ownLock);
}

MemoryFile::~MemoryFile()
{
    unmapAndClose();
}

bool MemoryFile::open()
{
    if (m_fd >= 0)
        return true;
    const int flags = m_readOnly ? O_RDONLY : (O_RDWR | O_CREAT);
    m_fd = ::open(m_pathText.c_str(), flags | O_CLOEXEC, FileMode);
    if (m_fd < 0) {
        QVLogError("fail to open:[%s], flag %x, error %d", m_pathText.c_str(), flags, errno);
        return false;
    }
    QVLogInfo("open fd[%d], flag %x, %s", m_fd, flags, m_pathText.c_str());
    return true;
}

void MemoryFile::close()
{
    if (m_fd < 0)
        return;
    QVLogInfo("closing fd[%d], %s", m_fd, m_pathText.c_str());
    if (::close(m_fd) != 0 && errno != EINTR) {
        QVLogError("fail to close [%s], %d", m_pathText.c_str(), errno);
        return;
    }
    m_fd = -1;
}

size_t MemoryFile::getFileSize() const
{
    struct stat info = {};
    if (m_fd >= 0 ? fstat(m_fd, &info) == 0 : ::stat(m_pathText.c_str(), &info) == 0)
        return static_cast<size_t>(info.st_size);
    return 0;
}

void MemoryFile::unmap()
{
    if (!m_base)
        return;
    if (munmap(m_base, m_size) != 0)
        QVLogError("fail to munmap [%s], %d", m_pathText.c_str(), errno);
    m_base = nullptr;
}

bool MemoryFile::truncate(size_t newSize, InterProcessLock* lock)
{
    if (m_closeAfterMap && m_fd < 0)
        open();
    if (m_fd < 0)
        return false;
    if (newSize == m_size)
        return true;
    if (m_readOnly)
        return false;

    const size_t oldSize = m_size;
    const bool wasMapped = m_base != nullptr;
    unmap();
    m_size = roundUpToPage(newSize);

    if (!qvst::ftruncate(m_fd, m_size)) {
        QVLogError("fail to truncate [%s] to size %zu", m_pathText.c_str(), m_size);
    } else if (m_size > oldSize && !zeroFillFile(m_fd, oldSize, m_size - oldSize)) {
        QVLogError("fail to zeroFile [%s] to size %zu", m_pathText.c_str(), m_size);
    } else {
        return mmapOrCleanup(lock);
    }
    m_size = oldSize;
    if (wasMapped)
        mmapOrCleanup(lock);
    return false;
}

bool MemoryFile::mmapOrCleanup(InterProcessLock* lock)
{
    const int protection = m_readOnly ? PROT_READ : (PROT_READ | PROT_WRITE);
    void* base = ::mmap(nullptr, m_size, protection, MAP_SHARED, m_fd, 0);
    if (base == MAP_FAILED) {
        QVLogError("fail to mmap [%s], mode %x, %d", m_pathText.c_str(), protection, errno);
        m_base = nullptr;
        close();
        return false;
    }
    m_base = static_cast<uint8_t*>(base);
    QVLogInfo("mmap to address [%p], [%s]", base, m_pathText.c_str());
    if (m_closeAfterMap) {
        if (lock) {
            lock->platformUnLockAll();
            lock->invalidate();
        }
        close();
    }
    return true;
}

bool MemoryFile::msync()
{
    if (m_readOnly)
        return true;
    if (!m_base)
        return false;
    if (::msync(m_base, m_size, MS_SYNC) != 0) {
        QVLogError("fail to msync [%s]:%d", m_pathText.c_str(), errno);
        return false;
    }
    const bool wasClosed = m_fd < 0;
    if (wasClosed && !open())
        return true;
    const bool ok = ::fsync(m_fd) == 0;
    if (!ok)
        QVLogError("fail to fsync [%s]:%d", m_pathText.c_str(), errno);
    if (m_closeAfterMap)
        close();
    return ok;
}

void MemoryFile::reloadFromFile(size_t expectedCapacity, InterProcessLock* ownLock)
{
    if (isFileValid()) {
        QVLogWarning("calling reloadFromFile while the cache [%s] is still valid", m_pathText.c_str());
        unmap();
        close();
    }
    if (!open())
        return;

    InterProcessLock localLock(m_fd);
    InterProcessLock* lock = ownLock && ownLock->fd() == m_fd ? ownLock : &localLock;
    if (!lock->lock(SharedLockType))
        QVLogError("fail to lock fd=%d, error:%d", m_fd, errno);

    struct stat info = {};
    if (fstat(m_fd, &info) == 0)
        m_size = static_cast<size_t>(info.st_size);

    InterProcessLock* handOver = lock == &localLock ? &localLock : nullptr;
    const size_t expected = roundUpToPage(expectedCapacity);
    if (m_readOnly || (m_size >= expected && m_size % pageSize() == 0)) {
        if (m_size > 0)
            mmapOrCleanup(handOver);
    } else {
        lock->lock(ExclusiveLockType);
        truncate(std::max(expected, pageSize() * (m_size / pageSize() + 1)), handOver);
        lock->unlock(ExclusiveLockType);
    }
    lock->unlock(SharedLockType);
}

void MemoryFile::unmapAndClose()
{
    unmap();
    close();
}

bool MemoryFile::isDiskOfMMAPFileCorrupted(bool& needReport) const
{
    if (!m_base)
        return false;
    const size_t onDisk = getFileSize();
    if (onDisk >= m_size)
        return false;
    needReport = true;
    QVLogError("fail to mmap [%s], %d", m_pathText.c_str(), SIGBUS);
    return true;
}

fs::path absolutePath(const fs::path& path)
{
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error)
        absolute = path;
    fs::path canonical = fs::weakly_canonical(absolute, error);
    if (error) {
        QVLogError("fail to weakly_canonical() path %s, error: %s", absolute.c_str(),
            error.message().c_str());
        return absolute;
    }
    return canonical;
}

bool mkPath(const fs::path& dir)
{
    fs::path prefix;
    for (const fs::path& component : dir) {
        if (component.empty())
            continue;
        prefix /= component;
        if (component == "/")
            continue;
        struct stat info = {};
        if (::stat(prefix.c_str(), &info) != 0) {
            if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
                QVLogError("fail to create dir:%s, %d", dir.c_str(), errno);
                return false;
            }
        } else if (!S_ISDIR(info.st_mode)) {
            QVLogError("%s attribute:%d not a directory", dir.c_str(), static_cast<int>(info.st_mode));
            return false;
        }
    }
    return true;
}

bool zeroFillFile(int fd, size_t start, size_t length)
{
    if (fd < 0)
        return false;
    if (length == 0)
        return true;
    static const char zeros[4096] = {};
    size_t offset = start;
    size_t left = length;
    while (left > 0) {
        const size_t part = left < sizeof zeros ? left : sizeof zeros;
        const ssize_t written = ::pwrite(fd, zeros, part, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            QVLogError("fail to write fd[%d], error:%d", fd, errno);
            return false;
        }
        offset += static_cast<size_t>(written);
        left -= static_cast<size_t>(written);
    }
    return true;
}

bool ftruncate(int fd, size_t size)
{
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        QVLogError("fail to truncate fd[%d] to %zu:%d", fd, size, errno);
        return false;
    }
    return true;
}

bool tryAtomicRename(const fs::path& from, const fs::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        QVLogError("rename [%s] to [%s] failed %d", from.c_str(), to.c_str(), errno);
        return false;
    }
    return true;
}

bool deleteFile(const fs::path& path)
{
    if (::unlink(path.c_str()) != 0) {
        QVLogError("failed to delete file [%s], %d", path.c_str(), errno);
        return false;
    }
    return true;
}

std::optional<fs::path> getUniqueFileName(const fs::path& dir, const std::string& prefix)
{
    std::string pattern = (dir / (prefix + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        QVLogError("failed to create a unique file in [%s], %d", dir.c_str(), errno);
        return std::nullopt;
    }
    ::close(fd);
    return fs::path(pattern);
}

bool removeFile(const fs::path& path)
{
    if (deleteFile(path))
        return true;
    const auto unique = getUniqueFileName(path.parent_path(), path.filename().string());
    return unique && tryAtomicRename(path, *unique);
}

}
