#pragma once

#include "kvstore/InterProcessLock.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qvst {

/// The system's memory page size, read once.
size_t pageSize();

/// One file mapped whole into memory, its size kept a whole number of pages.
class MemoryFile {
public:
    /// Opens and maps the file, creating it and growing it to `expectedCapacity` rounded up to
    /// pages (at least one) unless it is read-only. With `closeAfterMap` the descriptor is closed
    /// once mapped and reopened only for a resize or flush.
    MemoryFile(std::filesystem::path path, size_t expectedCapacity, bool readOnly,
               bool closeAfterMap, InterProcessLock* ownLock = nullptr);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    const char* pathText() const { return m_pathText.c_str(); }
    int fd() const { return m_fd; }
    uint8_t* memory() const { return m_base; }
    size_t size() const { return m_size; }
    bool isReadOnly() const { return m_readOnly; }
    bool isFileValid() const { return (m_closeAfterMap || m_fd >= 0) && m_size != 0 && m_base; }

    bool open();
    void close();
    /// The size on disk: from the descriptor when open, else from the path; 0 when unknown.
    size_t getFileSize() const;
    /// Resizes to `newSize` rounded up to pages and maps again; the added bytes are zero.
    bool truncate(size_t newSize, InterProcessLock* lock = nullptr);
    /// Flushes the mapped pages and the file to disk.
    bool msync();
    /// Maps the file again, growing it when it is shorter than wanted. `ownLock`, when it stands
    /// on this file's descriptor, is the caller's own lock: it is used counted instead of a lock
    /// of our own, since a second lock on the same open file would take the first one's place.
    void reloadFromFile(size_t expectedCapacity, InterProcessLock* ownLock = nullptr);
    void unmapAndClose();
    /// True when part of the mapping can no longer be read (the file was cut under it).
    bool isDiskOfMMAPFileCorrupted(bool& needReport) const;

private:
    bool mmapOrCleanup(InterProcessLock* lock);
    void unmap();

    std::filesystem::path m_path;
    std::string m_pathText;
    int m_fd = -1;
    uint8_t* m_base = nullptr;
    size_t m_size = 0;
    bool m_readOnly;
    bool m_closeAfterMap;
};

std::filesystem::path absolutePath(const std::filesystem::path& path);
bool mkPath(const std::filesystem::path& dir);
bool zeroFillFile(int fd, size_t start, size_t length);
bool ftruncate(int fd, size_t size);
bool tryAtomicRename(const std::filesystem::path& from, const std::filesystem::path& to);
bool deleteFile(const std::filesystem::path& path);
/// Creates an empty file with a fresh name in `dir` and gives its path.
std::optional<std::filesystem::path> getUniqueFileName(const std::filesystem::path& dir,
                                                       const std::string& prefix);
/// Deletes the file, or renames it out of the way when it cannot be deleted.
bool removeFile(const std::filesystem::path& path);

}
