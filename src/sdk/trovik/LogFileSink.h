#pragma once

#include "sdk/trovik/LogCipher.h"
#include "sdk/trovik/TrovikLogger.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Trovik {

/// The files of one logger: a new one at start, at the day's change and when one is full. Used by
/// the writer thread only.
class LogFileSink {
public:
    /// Throws std::invalid_argument for a bad key, std::runtime_error when no file can be made.
    explicit LogFileSink(const TrovikLoggerConfig& config);
    ~LogFileSink();
    LogFileSink(const LogFileSink&) = delete;
    LogFileSink& operator=(const LogFileSink&) = delete;

    /// Appends whole lines; false when they could not be written.
    bool write(std::span<const char> lines);

    std::string currentFile() const { return m_path; }

private:
    bool openNext();
    bool rotateIfDue(std::size_t incoming);
    bool writeAll(const void* data, std::size_t size);
    void close();

    const TrovikLoggerConfig m_config;
    std::optional<PublicKey> m_key;
    std::unique_ptr<LogSealer> m_sealer;
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::size_t m_fileBytes = 0;
    int m_fileDay = -1;
    std::vector<std::uint8_t> m_sealed;
};

/// The name a new log file gets at a given local time, before any suffix that makes it unique.
std::string logFileStem(const std::string& prefix, const std::tm& local);

}
