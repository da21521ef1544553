#include "support/server/Paths.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace test {

std::filesystem::path scratchFolder()
{
    static std::atomic<int> next = 0;
    // The test mains give each process a cache folder of its own, removed at exit.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::filesystem::path base =
        (cache && *cache ? std::filesystem::path(cache) : std::filesystem::temp_directory_path())
        / "scratch";
    for (;;) {
        const std::filesystem::path folder = base / std::to_string(next++);
        std::filesystem::create_directories(base);
        if (std::filesystem::create_directory(folder))
            return std::filesystem::canonical(folder);
    }
}

}
