#pragma once

#include "platform/WaitableEvent.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

/// Why a pipe operation failed. The numbers are the system error codes that the Windows side
/// reports for the same causes; they reach status texts and logs as they are.
enum class PipeError : std::uint32_t {
    None = 0,
    FileNotFound = 2, ///< nobody serves the name
    AccessDenied = 5, ///< another user's pipe or folder, or another process owns the name
    NotEnoughMemory = 8,
    WriteFault = 29, ///< a write that ended short
    GeneralFailure = 31, ///< a cause with no closer code
    BrokenPipe = 109, ///< the other end has gone (reading)
    InvalidName = 123,
    PipeBusy = 231, ///< the one instance serves another client
    NoData = 232, ///< the other end has gone (writing)
    PipeNotConnected = 233,
    PipeListening = 536, ///< no client yet
    OperationAborted = 995, ///< cut short by the stop event
    Timeout = 1460,
};

/// Whether both ends accept `name`: 1 to 200 UTF-16 code units of valid UTF-8, with no backslash,
/// slash, carriage return, line feed or NUL.
bool isValidPipeName(std::string_view name);

/// `prefix` followed by the first 12 lower-case hexadecimal digits of the SHA-256 of the user's
/// profile folder, or of the user name when there is no profile folder. Every process of one user
/// derives the same name. Empty when the system names neither.
std::string userPipeName(std::string_view prefix);

/// The pipe on which the game-side module hands game data to the companion.
inline std::string gameDataPipeName()
{
    return userPipeName("PBZ-GameData-v1-");
}

/// The serving end of a pipe: the one instance of its name for this user, inbound only, one client
/// at a time, refusing clients of other users. Every call returns at once.
///
/// The pipe carries lines. Given an idle limit, a client that ends no line (a line feed) within
/// it of connecting or of its last line is told to go, so that a slow or silent writer cannot hold
/// the one instance against the next.
class PipeServer {
public:
    /// Listening; empty with `error` set when the name is invalid, another process serves it or
    /// the system refuses. An `idleLimit` of zero leaves a client as long as it stays.
    static std::optional<PipeServer> create(std::string_view name, PipeError& error,
                                            std::chrono::milliseconds idleLimit = {});

    PipeServer(PipeServer&& other) noexcept;
    PipeServer& operator=(PipeServer&& other) noexcept;
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;
    /// Drops the client and gives the name free.
    ~PipeServer();

    /// `None` once a client is connected, `PipeListening` while none has come.
    PipeError accept();
    /// Bytes the client has sent and nobody has read yet; `BrokenPipe` once it has gone, and
    /// `Timeout` once it has passed the idle limit without a line: `disconnect` it.
    PipeError peek(std::size_t& available);
    /// Reads what is there, up to the size of `into`; `BrokenPipe` once the client has gone.
    PipeError read(std::span<char> into, std::size_t& count);
    /// Lets the client go and waits for the next one; false when the instance cannot serve again.
    bool disconnect();

private:
    PipeServer() = default;
    bool listen();
    void closeAll();
    /// Whether the client has passed the idle limit with no line feed waiting to be read.
    bool isIdle(std::size_t available) const;

    std::string m_socketPath;
    std::chrono::milliseconds m_idleLimit{};
    /// When the client connected or a line of it ended.
    std::chrono::steady_clock::time_point m_lastLineAt;
    int m_lock = -1;
    int m_listener = -1;
    int m_client = -1;
};

/// The writing end of a pipe that another process of this user serves.
class PipeClient {
public:
    /// Connected; empty with `error` set when nobody serves `name` (`FileNotFound`), its one
    /// instance is busy (`PipeBusy`) or it belongs to another user (`AccessDenied`).
    static std::optional<PipeClient> open(std::string_view name, PipeError& error);

    PipeClient(PipeClient&& other) noexcept;
    PipeClient& operator=(PipeClient&& other) noexcept;
    PipeClient(const PipeClient&) = delete;
    PipeClient& operator=(const PipeClient&) = delete;
    ~PipeClient();

    /// Writes all of `bytes` as one piece, waiting at most `timeout` for room; `Timeout` after
    /// that, `OperationAborted` when `stop` is raised first. A write cut short leaves the
    /// connection unusable: close it. A write of no bytes sends nothing and only tells whether the
    /// connection still stands. Never raises a signal when the other end has gone.
    PipeError write(std::span<const char> bytes, const WaitableEvent& stop,
                    std::chrono::milliseconds timeout);

private:
    explicit PipeClient(int socket)
        : m_socket(socket)
    {
    }
    PipeError probe() const;

    int m_socket = -1;
};

}
