#include "platform/linux/Descriptor.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace platform::linux_impl {

namespace {

constexpr mode_t kOwnerOnly = 0600;

}

Descriptor lockFile(const std::filesystem::path& file, LockWait wait)
{
    // Close-on-exec, so that a program started from here does not hold our lock.
    Descriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kOwnerOnly));
    if (!fd)
        return fd;
    const int operation = LOCK_EX | (wait == LockWait::DontBlock ? LOCK_NB : 0);
    int result;
    do
        result = ::flock(fd.get(), operation);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        fd.reset();
        errno = error;
    }
    return fd;
}

}
