#include "kvstore/MemoryFile.h"

#include "kvstore/CoreLog.h"

#include "platform/StoreFile.h"

#include <algorithm>
#include <csignal>
#include <system_error>

namespace qvst {

namespace fs = std::filesystem;
namespace sf = platform::storefile;

namespace {

int lastError()
{
    return sf::lastError();
}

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
    return sf::pageSize();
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
    const int flags = m_readOnly ? 0x1 : 0x7;
    m_fd = sf::open(m_path, m_readOnly);
    if (m_fd < 0) {
        QVLogError("fail to open:[%s], flag %x, error %d", m_pathText.c_str(), flags, lastError());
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
    if (!sf::close(m_fd)) {
        QVLogError("fail to close [%s], %d", m_pathText.c_str(), lastError());
        return;
    }
    m_fd = -1;
}

size_t MemoryFile::getFileSize() const
{
    const auto size = m_fd >= 0 ? sf::size(m_fd) : sf::sizeOfPath(m_path);
    return size ? static_cast<size_t>(*size) : 0;
}

void MemoryFile::unmap()
{
    if (!m_base)
        return;
    if (!sf::unmap(m_base, m_size))
        QVLogError("fail to munmap [%s], %d", m_pathText.c_str(), lastError());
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
        // The grown part has no blocks behind it on a full disk: left in the file, it would be
        // mapped at the next start, and a write into it would end the program.
        qvst::ftruncate(m_fd, oldSize);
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
    const int protection = m_readOnly ? 0x1 : 0x3;
    uint8_t* base = sf::map(m_fd, m_size, m_readOnly);
    if (!base) {
        QVLogError("fail to mmap [%s], mode %x, %d", m_pathText.c_str(), protection, lastError());
        m_base = nullptr;
        close();
        return false;
    }
    m_base = base;
    QVLogInfo("mmap to address [%p], [%s]", static_cast<void*>(base), m_pathText.c_str());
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
    if (!sf::flushMapping(m_base, m_size)) {
        QVLogError("fail to msync [%s]:%d", m_pathText.c_str(), lastError());
        return false;
    }
    const bool wasClosed = m_fd < 0;
    if (wasClosed && !open())
        return true;
    const bool ok = sf::flushFile(m_fd);
    if (!ok)
        QVLogError("fail to fsync [%s]:%d", m_pathText.c_str(), lastError());
    if (m_closeAfterMap)
        close();
    return ok;
}

void MemoryFile::reloadFromFile(size_t expectedCapacity, InterProcessLock* ownLock)
{
    if (isFileValid()) {
        QVLogWarning("calling reloadFromFile while the cache [%s] is still valid",
                     m_pathText.c_str());
        unmap();
        close();
    }
    if (!open())
        return;

    InterProcessLock localLock(m_fd);
    InterProcessLock* lock = ownLock && ownLock->fd() == m_fd ? ownLock : &localLock;
    if (!lock->lock(SharedLockType))
        QVLogError("fail to lock fd=%d, error:%d", m_fd, lastError());

    if (const auto size = sf::size(m_fd))
        m_size = static_cast<size_t>(*size);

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
        const sf::PathKind kind = sf::pathKind(prefix);
        if (kind == sf::PathKind::Missing) {
            if (!sf::makeDirectory(prefix)) {
                QVLogError("fail to create dir:%s, %d", dir.c_str(), lastError());
                return false;
            }
        } else if (kind != sf::PathKind::Directory) {
            QVLogError("%s attribute:%d not a directory", dir.c_str(), static_cast<int>(kind));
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
        if (!sf::writeAt(fd, zeros, part, offset)) {
            QVLogError("fail to write fd[%d], error:%d", fd, lastError());
            return false;
        }
        offset += part;
        left -= part;
    }
    return true;
}

bool ftruncate(int fd, size_t size)
{
    if (!sf::resize(fd, size)) {
        QVLogError("fail to truncate fd[%d] to %zu:%d", fd, size, lastError());
        return false;
    }
    return true;
}

bool tryAtomicRename(const fs::path& from, const fs::path& to)
{
    if (!sf::renameFile(from, to)) {
        QVLogError("rename [%s] to [%s] failed %d", from.c_str(), to.c_str(), lastError());
        return false;
    }
    return true;
}

bool deleteFile(const fs::path& path)
{
    if (!sf::removeFile(path)) {
        QVLogError("failed to delete file [%s], %d", path.c_str(), lastError());
        return false;
    }
    return true;
}

std::optional<fs::path> getUniqueFileName(const fs::path& dir, const std::string& prefix)
{
    auto unique = sf::createUniqueFile(dir, prefix);
    if (!unique)
        QVLogError("failed to create a unique file in [%s], %d", dir.c_str(), lastError());
    return unique;
}

bool removeFile(const fs::path& path)
{
    if (deleteFile(path))
        return true;
    const auto unique = getUniqueFileName(path.parent_path(), path.filename().string());
    return unique && tryAtomicRename(path, *unique);
}

}
