#include "platform/LocalPipe.h"

#include "platform/Folders.h"
#include "platform/Sha256.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBufferBytes = 65536;
constexpr std::size_t kDigestDigits = 12;

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

PipeError fromErrno(int code)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return PipeError::FileNotFound;
    case EACCES:
    case EPERM:
        return PipeError::AccessDenied;
    case ENOMEM:
    case ENOBUFS:
    case EMFILE:
    case ENFILE:
        return PipeError::NotEnoughMemory;
    case ECONNREFUSED:
    case EAGAIN:
        return PipeError::PipeBusy;
    case EPIPE:
    case ECONNRESET:
        return PipeError::NoData;
    case ENOTCONN:
        return PipeError::PipeNotConnected;
    case ENAMETOOLONG:
        return PipeError::InvalidName;
    case ETIMEDOUT:
        return PipeError::Timeout;
    default:
        return PipeError::GeneralFailure;
    }
}

void closeHandle(int& handle)
{
    if (handle >= 0)
        ::close(std::exchange(handle, -1));
}

/// The folder that holds this user's pipes: private to the user, so that nobody else can plant or
/// reach a socket there. Under the session's runtime folder when there is one.
std::filesystem::path pipeFolder()
{
    if (const std::filesystem::path runtime = runtimeFolder(); !runtime.empty())
        return runtime / "lumiaro-pipes";
    return std::filesystem::path("/tmp") / ("lumiaro-pipes-" + std::to_string(::geteuid()));
}

/// Whether `folder` is a real folder of this user that nobody else may enter.
PipeError checkFolder(const std::filesystem::path& folder)
{
    struct stat info{};
    if (::lstat(folder.c_str(), &info) != 0)
        return fromErrno(errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return PipeError::AccessDenied;
    return PipeError::None;
}

PipeError ensureFolder(const std::filesystem::path& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fromErrno(errno);
    return checkFolder(folder);
}

/// "." and ".." are valid names, but they name folders.
bool namesFolder(std::string_view name)
{
    return name == "." || name == "..";
}

/// Empty when the path does not fit a socket address.
std::optional<sockaddr_un> socketAddress(const std::string& path)
{
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
        return std::nullopt;
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    return address;
}

bool peerIsThisUser(int socket)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0
           && peer.uid == ::geteuid();
}

}

std::string userPipeName(std::string_view prefix)
{
    // The Windows side names the user by the profile folder, then the user name.
    std::string identity = environment("HOME");
    if (identity.empty())
        identity = environment("USER");
    if (identity.empty())
        return {};
    const std::string digest = sha256Hex(identity);
    if (digest.size() < kDigestDigits)
        return {};
    return std::string(prefix) + digest.substr(0, kDigestDigits);
}

std::optional<PipeServer> PipeServer::create(std::string_view name, PipeError& error,
                                             std::chrono::milliseconds idleLimit)
{
    error = PipeError::InvalidName;
    if (!isValidPipeName(name) || namesFolder(name))
        return std::nullopt;
    const std::filesystem::path folder = pipeFolder();
    if ((error = ensureFolder(folder)) != PipeError::None)
        return std::nullopt;

    PipeServer server;
    server.m_idleLimit = idleLimit;
    server.m_socketPath = (folder / std::string(name)).string();
    if (!socketAddress(server.m_socketPath)) {
        error = PipeError::InvalidName;
        return std::nullopt;
    }
    // The lock stands for the one instance: whoever holds it serves the name, and a socket file
    // found without it is left over from a process that ended.
    // Only a held lock makes the socket file ours to replace and to remove.
    const std::string lockPath = server.m_socketPath + ".lock";
    int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        error = fromErrno(errno);
        return std::nullopt;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? PipeError::AccessDenied : fromErrno(errno);
        closeHandle(lock);
        return std::nullopt;
    }
    server.m_lock = lock;
    if (!server.listen()) {
        error = fromErrno(errno);
        return std::nullopt;
    }
    error = PipeError::None;
    return server;
}

bool PipeServer::listen()
{
    closeHandle(m_listener);
    ::unlink(m_socketPath.c_str());
    const auto address = socketAddress(m_socketPath);
    if (!address) {
        errno = ENAMETOOLONG;
        return false;
    }
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return false;
    ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &kBufferBytes, sizeof kBufferBytes);
    if (::bind(m_listener, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0
        || ::listen(m_listener, 1) != 0) {
        const int code = errno;
        closeHandle(m_listener);
        errno = code;
        return false;
    }
    return true;
}

PipeServer::PipeServer(PipeServer&& other) noexcept
    : m_socketPath(std::move(other.m_socketPath))
    , m_idleLimit(other.m_idleLimit)
    , m_lastLineAt(other.m_lastLineAt)
    , m_lock(std::exchange(other.m_lock, -1))
    , m_listener(std::exchange(other.m_listener, -1))
    , m_client(std::exchange(other.m_client, -1))
{
}

PipeServer& PipeServer::operator=(PipeServer&& other) noexcept
{
    if (this != &other) {
        closeAll();
        m_socketPath = std::move(other.m_socketPath);
        m_idleLimit = other.m_idleLimit;
        m_lastLineAt = other.m_lastLineAt;
        m_lock = std::exchange(other.m_lock, -1);
        m_listener = std::exchange(other.m_listener, -1);
        m_client = std::exchange(other.m_client, -1);
    }
    return *this;
}

PipeServer::~PipeServer()
{
    closeAll();
}

void PipeServer::closeAll()
{
    closeHandle(m_client);
    closeHandle(m_listener);
    if (m_lock >= 0)
        ::unlink(m_socketPath.c_str());
    closeHandle(m_lock);
}

PipeError PipeServer::accept()
{
    if (m_client >= 0)
        return PipeError::None;
    if (m_listener < 0)
        return PipeError::PipeNotConnected;
    for (;;) {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return PipeError::PipeListening;
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return fromErrno(errno);
        }
        if (!peerIsThisUser(client)) {
            ::close(client);
            continue;
        }
        // While a client is served the name answers others as busy, as a single instance does.
        m_client = client;
        m_lastLineAt = Clock::now();
        closeHandle(m_listener);
        return PipeError::None;
    }
}

PipeError PipeServer::peek(std::size_t& available)
{
    available = 0;
    if (m_client < 0)
        return PipeError::PipeNotConnected;
    int pending = 0;
    if (::ioctl(m_client, FIONREAD, &pending) != 0)
        return fromErrno(errno);
    if (isIdle(static_cast<std::size_t>(std::max(pending, 0))))
        return PipeError::Timeout;
    if (pending > 0) {
        available = static_cast<std::size_t>(pending);
        return PipeError::None;
    }
    // Nothing buffered: either the client is quiet or it has gone.
    char probe = 0;
    const ssize_t got = ::recv(m_client, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got == 0)
        return PipeError::BrokenPipe;
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        return errno == ECONNRESET ? PipeError::BrokenPipe : fromErrno(errno);
    available = got > 0 ? 1 : 0;
    return PipeError::None;
}

PipeError PipeServer::read(std::span<char> into, std::size_t& count)
{
    count = 0;
    if (m_client < 0)
        return PipeError::PipeNotConnected;
    const ssize_t got = ::recv(m_client, into.data(), into.size(), MSG_DONTWAIT);
    if (got == 0 && !into.empty())
        return PipeError::BrokenPipe;
    if (got < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return PipeError::None;
        return errno == ECONNRESET ? PipeError::BrokenPipe : fromErrno(errno);
    }
    count = static_cast<std::size_t>(got);
    if (std::memchr(into.data(), '\n', count) != nullptr)
        m_lastLineAt = Clock::now();
    return PipeError::None;
}

bool PipeServer::isIdle(std::size_t available) const
{
    if (m_idleLimit.count() <= 0 || Clock::now() - m_lastLineAt < m_idleLimit)
        return false;
    // A line that came in time but has not been read yet still counts.
    if (available == 0)
        return true;
    std::vector<char> waiting(std::min<std::size_t>(available, kBufferBytes));
    const ssize_t got = ::recv(m_client, waiting.data(), waiting.size(), MSG_PEEK | MSG_DONTWAIT);
    return got <= 0 || std::memchr(waiting.data(), '\n', static_cast<std::size_t>(got)) == nullptr;
}

bool PipeServer::disconnect()
{
    closeHandle(m_client);
    return listen();
}

std::optional<PipeClient> PipeClient::open(std::string_view name, PipeError& error)
{
    error = PipeError::InvalidName;
    if (!isValidPipeName(name) || namesFolder(name))
        return std::nullopt;
    const std::filesystem::path folder = pipeFolder();
    if ((error = checkFolder(folder)) != PipeError::None)
        return std::nullopt;
    const auto address = socketAddress((folder / std::string(name)).string());
    if (!address) {
        error = PipeError::InvalidName;
        return std::nullopt;
    }

    PipeClient client(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (client.m_socket < 0) {
        error = fromErrno(errno);
        return std::nullopt;
    }
    if (::connect(client.m_socket, reinterpret_cast<const sockaddr*>(&*address), sizeof *address)
        != 0) {
        error = fromErrno(errno);
        return std::nullopt;
    }
    if (!peerIsThisUser(client.m_socket)) {
        error = PipeError::AccessDenied;
        return std::nullopt;
    }
    ::setsockopt(client.m_socket, SOL_SOCKET, SO_SNDBUF, &kBufferBytes, sizeof kBufferBytes);
    error = PipeError::None;
    return client;
}

PipeClient::PipeClient(PipeClient&& other) noexcept
    : m_socket(std::exchange(other.m_socket, -1))
{
}

PipeClient& PipeClient::operator=(PipeClient&& other) noexcept
{
    if (this != &other) {
        closeHandle(m_socket);
        m_socket = std::exchange(other.m_socket, -1);
    }
    return *this;
}

PipeClient::~PipeClient()
{
    closeHandle(m_socket);
}

PipeError PipeClient::probe() const
{
    // The serving end never writes, so the socket reads as ended exactly when it has gone.
    char byte = 0;
    const ssize_t got = ::recv(m_socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got == 0)
        return PipeError::NoData;
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        return fromErrno(errno);
    return PipeError::None;
}

PipeError PipeClient::write(std::span<const char> bytes, const WaitableEvent& stop,
                            std::chrono::milliseconds timeout)
{
    if (bytes.empty())
        return probe();
    const auto deadline = Clock::now() + timeout;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t sent = ::send(m_socket, bytes.data() + written, bytes.size() - written,
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            written += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return fromErrno(errno);
        if (sent == 0)
            return PipeError::WriteFault;

        if (stop.isSignalled())
            return PipeError::OperationAborted;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return PipeError::Timeout;
        pollfd entries[] = {{m_socket, POLLOUT, 0}, {stop.m_handle, POLLIN, 0}};
        if (::poll(entries, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return fromErrno(errno);
        if ((entries[1].revents & POLLIN) != 0)
            return PipeError::OperationAborted;
    }
    return PipeError::None;
}

}
