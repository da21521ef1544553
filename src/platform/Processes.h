#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// Other processes of the system. Any thread.
namespace platform::processes {

struct RunningProcess {
    std::uint64_t id = 0;
    /// The file name of the process's image; for a Windows program run through a compatibility
    /// layer, the file name of the Windows path that it was started as.
    std::string imageName;
};

/// Every process whose image name can be read. Empty when the list itself cannot be read.
std::optional<std::vector<RunningProcess>> list();

/// Empty when the process is gone or its image cannot be read.
std::string imageName(std::uint64_t id);

/// The image file of a native process; empty when it is gone, unreadable or not a native one.
std::filesystem::path imagePath(std::uint64_t id);

/// From now on this process sees of the others only those that it started, and theirs: `list`,
/// `imageName` and `imagePath` tell of no other process, as if it were gone, and so does the
/// executable name of another program's window. A process that detaches leaves the tree. The
/// program never calls it, for it must see every game of the user; a test does, so that it sees
/// only what it starts and not a game or a second test run beside it.
void seeOnlyOwnTree();

/// True while the process exists.
bool exists(std::uint64_t id);

/// The text after the last separator of a path, '/' or '\', whichever the path uses.
std::string fileNameOf(std::string_view path);

/// Tells once when one process ends. Destroying it cancels the watch; the callback neither runs
/// nor is running once the destructor has returned, so it must not destroy its own watch.
class ExitWatch {
public:
    /// Null when the system cannot watch the process (gone, or no such facility).
    static std::unique_ptr<ExitWatch> start(std::uint64_t id, std::function<void()> onExit);

    virtual ~ExitWatch() = default;

protected:
    ExitWatch() = default;
};

}
