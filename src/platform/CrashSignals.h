#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace platform {

/// What the system tells about the fault that is ending the process.
struct CrashSignal {
    int number = 0; ///< The system's number for the kind of fault.
    const char* name = ""; ///< Its name, such as "SIGSEGV".
    int code = 0; ///< The system's finer reason.
    std::uintptr_t address = 0; ///< The address that was touched, when the fault has one.
    std::uint64_t processId = 0;
    std::uint64_t threadId = 0;
    std::int64_t unixSeconds = 0;
};

/// Runs on the crashing thread, on a stack of its own, with the process in an unknown state:
/// the heap and every lock may be broken. Use `CrashFile` and nothing that allocates.
using CrashHandler = void (*)(const CrashSignal& crash, void* context);

/// Catches the faults that end a process (bad memory access, bad instruction, arithmetic fault,
/// abort, bad system call) and calls `handler` once, for the first of them. A thread that faults
/// while the handler runs waits for it, and its fault then goes on as the first one does. Once the
/// handler returns, or `deadline` after the fault when it hangs, the process ends as it would have
/// without it: the handlers that were in place before get their turn, and the parent sees the
/// fault. The handler's stack is set up for the calling thread, so that it also sees that thread's
/// stack overflow. False, with nothing changed, when the system refused; a second call replaces
/// the handler.
bool installCrashHandler(CrashHandler handler, void* context, std::chrono::milliseconds deadline);

/// Puts back what was in place before `installCrashHandler`.
void uninstallCrashHandler();

/// A file that is written without allocating or locking, for a `CrashHandler`.
class CrashFile {
public:
    /// Creates `path` (zero-terminated) for this user alone; an existing file is never replaced.
    explicit CrashFile(const char* path);
    ~CrashFile();
    CrashFile(const CrashFile&) = delete;
    CrashFile& operator=(const CrashFile&) = delete;

    bool isOpen() const { return m_handle >= 0; }

    void write(const char* text);
    void write(const char* data, std::size_t size);
    void writeDecimal(std::int64_t value);
    void writeHex(std::uint64_t value); ///< "0x" and 16 digits.
    /// The calling thread's stack, innermost frame first, one frame to a line.
    void writeBacktrace();

private:
    int m_handle = -1;
};

}
