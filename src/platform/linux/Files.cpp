#include "platform/Files.h"

#include "platform/Random.h"
#include "platform/linux/Descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

namespace platform {
namespace {

using linux_impl::Descriptor;

constexpr mode_t kNewFileMode = 0666;
constexpr std::size_t kReadChunk = 65536;
constexpr std::size_t kTemporaryNameBytes = 8;

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

/// A name beside `file` that no other writer picks, hidden from folder listings.
std::filesystem::path temporaryNameBeside(const std::filesystem::path& file)
{
    std::array<std::byte, kTemporaryNameBytes> random{};
    if (!fillRandomBytes(random))
        return {};
    std::string name = "." + file.filename().string() + ".";
    for (const std::byte byte : random) {
        std::array<char, 3> digits{};
        std::snprintf(digits.data(), digits.size(), "%02x", static_cast<unsigned>(byte));
        name += digits.data();
    }
    return file.parent_path() / (name + ".partial");
}

/// Where a write to `file` lands: a link is followed, so that it stays a link.
std::filesystem::path writtenFile(const std::filesystem::path& file)
{
    std::error_code error;
    if (std::filesystem::is_symlink(file, error)) {
        auto target = std::filesystem::canonical(file, error);
        if (!error)
            return target;
    }
    return file;
}

void syncFolder(const std::filesystem::path& folder)
{
    const Descriptor fd(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        ::fsync(fd.get());
}

}

std::optional<std::string> readFile(const std::filesystem::path& file)
{
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    std::string contents;
    std::array<char, kReadChunk> chunk{};
    for (;;) {
        const ssize_t count = ::read(fd.get(), chunk.data(), chunk.size());
        if (count == 0)
            return contents;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        contents.append(chunk.data(), static_cast<std::size_t>(count));
    }
}

SmallFile readSmallFile(const std::filesystem::path& file, std::size_t limit)
{
    // Without O_NONBLOCK, opening a pipe waits for a writer, possibly for ever.
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd)
        return {.problem = SmallFileProblem::Unreadable};
    struct stat status{};
    if (::fstat(fd.get(), &status) != 0)
        return {.problem = SmallFileProblem::Unreadable};
    if (!S_ISREG(status.st_mode))
        return {.problem = SmallFileProblem::NotAFile};
    SmallFile read;
    std::array<char, kReadChunk> chunk{};
    for (;;) {
        // One byte past the limit tells a file that is too long from one that fits exactly.
        const std::size_t wanted = std::min(chunk.size(), limit + 1 - read.contents.size());
        const ssize_t count = ::read(fd.get(), chunk.data(), wanted);
        if (count == 0)
            return read;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return {.problem = SmallFileProblem::Unreadable};
        }
        read.contents.append(chunk.data(), static_cast<std::size_t>(count));
        if (read.contents.size() > limit)
            return {.problem = SmallFileProblem::TooLarge};
    }
}

bool replaceFileContents(const std::filesystem::path& requested, std::string_view contents)
{
    const auto file = writtenFile(requested);
    struct stat old{};
    const bool existed = ::stat(file.c_str(), &old) == 0;
    const mode_t mode = existed ? (old.st_mode & 07777) : kNewFileMode;

    const auto temporary = temporaryNameBeside(file);
    if (temporary.empty())
        return false;
    Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!fd)
        return false;
    // The creation mask narrows the mode of a new file, but an existing file keeps its own.
    const bool written = (!existed || ::fchmod(fd.get(), mode) == 0) && writeAll(fd.get(), contents)
                         && ::fsync(fd.get()) == 0;
    if (!fd.reset() || !written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(file.parent_path());
    return true;
}

}
