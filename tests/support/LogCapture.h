#pragma once

#include "TestFolders.h"
#include "sdk/trovik/TrovikLogger.h"

#include <algorithm>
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
        m_file = currentFile();
        m_skip = read(m_file).size();
    }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> found;
        const std::string all = text();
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
    static std::string currentFile()
    {
        auto& logger = Trovik::TrovikLoggerProxy::defaultProxy();
        logger.flushLog(true);
        return logger.currentFile();
    }

    static std::string read(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    /// What was logged since the capture began. The logger moves to a new file when one is full
    /// or a day begins: the rest of the first file comes before the current one.
    std::string text() const
    {
        const std::string now = currentFile();
        std::string first = read(m_file);
        first.erase(0, std::min(m_skip, first.size()));
        return now == m_file ? first : first + read(now);
    }

    std::string m_file;
    std::size_t m_skip = 0;
};

}
