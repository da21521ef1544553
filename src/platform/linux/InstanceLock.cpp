#include "platform/InstanceLock.h"

#include "platform/Folders.h"
#include "platform/linux/Descriptor.h"

#include <cerrno>
#include <string>
#include <utility>

namespace platform {
namespace {

/// The lock's file name: what a file name cannot hold becomes "_".
std::string lockFileName(std::string_view name)
{
    std::string fileName;
    for (const char c : name) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                          || c == '-' || c == '_' || c == '{' || c == '}' || c == '.';
        fileName += safe ? c : '_';
    }
    return fileName + ".lock";
}

}

std::optional<InstanceLock> InstanceLock::tryAcquire(std::string_view name)
{
    const auto folder = runtimeFolder();
    if (folder.empty())
        return InstanceLock(-1);
    linux_impl::Descriptor lock =
        linux_impl::lockFile(folder / lockFileName(name), linux_impl::LockWait::DontBlock);
    if (lock)
        return InstanceLock(lock.release());
    if (errno == EWOULDBLOCK)
        return std::nullopt;
    return InstanceLock(-1);
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : m_handle(std::exchange(other.m_handle, -1))
{
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept
{
    if (this != &other) {
        const linux_impl::Descriptor released(m_handle);
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock()
{
    const linux_impl::Descriptor released(m_handle);
}

}
