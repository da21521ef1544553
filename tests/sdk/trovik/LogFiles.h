/*
 * Gives the tests their log folders and reads back what was written there, as raw bytes or as
 * text.
 */
#pragma once

#include "support/TestFolders.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace trovik_tests {

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterators keep spaces and newlines, which formatted reading would skip. A
    // file that cannot be opened gives an empty result.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string readText(const std::filesystem::path& path)
{
    const std::vector<std::uint8_t> bytes = readBytes(path);
    return {bytes.begin(), bytes.end()};
}

/// The ".ledra" files of a folder, oldest name first.
inline std::vector<std::filesystem::path> logFiles(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".ledra")
            files.push_back(entry.path());
    }
    // Names carry date and time with fixed widths, so sorting them as text sorts by time:
    // qz_20250101_090000 comes before qz_20250101_100000.
    std::sort(files.begin(), files.end());
    return files;
}

/// Fresh log and configuration folders for one logger.
struct LoggerFolders {
    std::filesystem::path logs;
    std::filesystem::path config;

    explicit LoggerFolders(const std::string& name)
        : logs(testing_support::privateRoot() / name / "logs")
        , config(testing_support::privateRoot() / name / "cfg")
    {
        // Files already in an existing folder stay, so each case uses a name of its own.
        std::filesystem::create_directories(logs);
        std::filesystem::create_directories(config);
    }
};

}
