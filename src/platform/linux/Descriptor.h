#pragma once

#include <unistd.h>

#include <filesystem>

namespace platform::linux_impl {

/// Owns a file descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    Descriptor(Descriptor&& other) noexcept
        : m_fd(other.release())
    {
    }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    ~Descriptor() { reset(); }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

    /// False when closing reported an error, which for a written file means lost data.
    bool reset()
    {
        if (m_fd < 0)
            return true;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        return closed;
    }

private:
    int m_fd;
};

enum class LockWait { Block, DontBlock };

/// An exclusive lock on `file`, created if missing, held until the descriptor closes. Empty, with
/// `errno` set, when the lock was not taken.
Descriptor lockFile(const std::filesystem::path& file, LockWait wait);

}
