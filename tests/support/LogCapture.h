#pragma once

#include "TestFolders.h"
#include "sdk/trovik/TrovikLogger.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

/// Collects what the program logs while it lives. The first capture of a process starts the
/// program's logger with plain-text files in the private folders; each capture sees only the
/// lines logged after it began.
class LogCapture {
public:
    LogCapture()
    {
        auto& logger = Trovik::TrovikLoggerProxy::defaultProxy();
        if (logger.currentFile().empty()) {
            const auto folder = privateRoot() / "captured-logs";
            std::filesystem::create_directories(folder / "config");
            logger.setTrovikLogger({folder.string(), (folder / "config").string(), "test"});
        }
        m_skip = text().size();
    }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> found;
        const std::string all = text().substr(m_skip);
        std::size_t start = 0;
        for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
            if (end > start)
                found.push_back(all.substr(start, end - start));
        }
        return found;
    }

    /// How many lines contain `part`.
    int count(const std::string& part) const
    {
        int found = 0;
        for (const std::string& line : lines())
            found += line.find(part) != std::string::npos;
        return found;
    }

private:
    static std::string text()
    {
        auto& logger = Trovik::TrovikLoggerProxy::defaultProxy();
        logger.flushLog(true);
        std::ifstream file(logger.currentFile(), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    std::size_t m_skip = 0;
};

}
