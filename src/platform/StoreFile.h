#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

/// The file operations under the memory-mapped key-value store: descriptors, mappings, one-byte
/// locks shared between processes, and whole-file helpers. Failures answer false or nothing and
/// leave the reason in `lastError()`.
namespace platform::storefile {

using Handle = int;
inline constexpr Handle InvalidHandle = -1;

/// The system's error number of the last failure on this thread.
int lastError();
size_t pageSize();

/// Opens read-only, or read-write creating the file (owner read and write only).
Handle open(const std::filesystem::path& path, bool readOnly);
bool close(Handle handle);
std::optional<uint64_t> size(Handle handle);
std::optional<uint64_t> sizeOfPath(const std::filesystem::path& path);
bool resize(Handle handle, uint64_t size);
/// Writes all `length` bytes at `offset`.
bool writeAt(Handle handle, const void* data, size_t length, uint64_t offset);

/// Maps the first `length` bytes shared with the file; null on failure.
uint8_t* map(Handle handle, size_t length, bool readOnly);
bool unmap(uint8_t* base, size_t length);
/// Writes the mapped pages to the file and waits for it.
bool flushMapping(uint8_t* base, size_t length);
bool flushFile(Handle handle);

/// A lock on byte 0 that belongs to the open file: every handle of one open shares it, a second
/// open of the same file competes with it as another process would. Taking another mode
/// converts the lock in place.
enum class LockMode { Unlock, Shared, Exclusive };
bool lockFirstByte(Handle handle, LockMode mode, bool wait);

enum class PathKind { Missing, Directory, Other };
PathKind pathKind(const std::filesystem::path& path);
/// Makes one directory, private to the owner; an existing one is fine.
bool makeDirectory(const std::filesystem::path& path);
bool removeFile(const std::filesystem::path& path);
bool renameFile(const std::filesystem::path& from, const std::filesystem::path& to);
/// Creates an empty file with a fresh name starting with `prefix` in `folder`.
std::optional<std::filesystem::path> createUniqueFile(const std::filesystem::path& folder,
                                                      const std::string& prefix);
bool exists(const std::filesystem::path& path);
/// Replaces the file's content with `length` bytes (owner read and write only).
bool writeWholeFile(const std::filesystem::path& path, const void* data, size_t length);
std::vector<uint8_t> readWholeFile(const std::filesystem::path& path);

}
