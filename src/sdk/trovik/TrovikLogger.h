#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

/// The log kit: lines go into a memory buffer and a writer thread of its own puts them into
/// rotating files, as plain text or sealed to a public key. Formats in docs/logging.md.
namespace Trovik {

enum class ETrovikLogLevel : int {
    Debug = 1,
    Info = 2,
    Warning = 3,
    Error = 4,
};

struct TrovikLoggerConfig {
    std::string logDir; ///< Where the ".ledra" files go; must exist.
    std::string configDir; ///< Where the logger records the configuration it runs with.
    std::string prefix; ///< Start of every file name.
    ETrovikLogLevel minLevel = ETrovikLogLevel::Debug;
    std::string publicKey; ///< 130 hexadecimal digits, or empty for plain-text files.
    std::size_t maxFileBytes = 16 * 1024 * 1024; ///< A file is closed and a new one begun here.
};

/// A logger. `defaultProxy` is the program's; tests make their own.
///
/// Lines logged before `setTrovikLogger` wait in the buffer (as many as it holds) and are written
/// once it runs. Lines logged after `endLogger` are dropped.
class TrovikLoggerProxy {
public:
    static TrovikLoggerProxy& defaultProxy();

    TrovikLoggerProxy();
    /// Ends the logger, writing what is buffered.
    ~TrovikLoggerProxy();
    TrovikLoggerProxy(const TrovikLoggerProxy&) = delete;
    TrovikLoggerProxy& operator=(const TrovikLoggerProxy&) = delete;

    /// Opens the first file and starts the writer. Throws std::invalid_argument for a bad
    /// configuration (missing folder, bad key, an empty prefix), std::logic_error when the logger
    /// already runs or has ended, and std::runtime_error when a file cannot be written.
    void setTrovikLogger(const TrovikLoggerConfig& config);

    /// One line, without its line feed. Any thread; allocates nothing. Waits only when the
    /// buffer is full, until the writer has made room.
    void log(ETrovikLogLevel level, const char* line);

    /// Asks the writer to write what is buffered; `sync` waits until it is in the file.
    void flushLog(bool sync);

    /// Writes what is buffered, closes the file and stops the writer. Later lines are dropped.
    void endLogger();

    /// Ends the logger and forgets its configuration, as if it had never run, so that
    /// `setTrovikLogger` may be called again. For tests that set a process's logger up more than
    /// once; no other thread may log meanwhile.
    void reset();

    /// The log folder, zero-terminated; false before `setTrovikLogger` or when it does not fit.
    bool getLogDir(char* buffer, std::size_t size) const;

    /// The file being written; empty when none is.
    std::string currentFile() const;

    /// Lines lost because the buffer was full before the logger ran, or because a file could not
    /// be written.
    std::uint64_t droppedLines() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}
