#include "platform/Processes.h"

#include "platform/linux/Descriptor.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include <array>
#include <fstream>

namespace platform::processes {
namespace {

using linux_impl::Descriptor;

const std::filesystem::path kProcFolder = "/proc";

std::filesystem::path entryOf(std::uint64_t id, const char* name)
{
    return kProcFolder / std::to_string(id) / name;
}

/// The first argument of the command line, which a Windows program keeps as its Windows path.
std::string firstArgument(std::uint64_t id)
{
    std::ifstream file(entryOf(id, "cmdline"), std::ios::binary);
    std::string argument;
    std::getline(file, argument, '\0');
    return argument;
}

/// "C:\…" or "\\server\…".
bool isWindowsPath(std::string_view path)
{
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0]))
                       && path[1] == ':' && path[2] == '\\';
    return drive || path.starts_with("\\\\");
}

std::optional<std::uint64_t> processNumber(const std::string& name)
{
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::strtoull(name.c_str(), nullptr, 10);
}

class PidfdExitWatch final : public ExitWatch {
public:
    PidfdExitWatch(Descriptor process, Descriptor cancel, std::function<void()> onExit)
        : m_process(std::move(process))
        , m_cancel(std::move(cancel))
        , m_thread([this, onExit = std::move(onExit)] { waitForExit(onExit); })
    {
    }

    ~PidfdExitWatch() override
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_cancel.get(), &one, sizeof one);
        m_thread.join();
    }

private:
    void waitForExit(const std::function<void()>& onExit) const
    {
        std::array<pollfd, 2> watched{{{m_process.get(), POLLIN, 0}, {m_cancel.get(), POLLIN, 0}}};
        while (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno != EINTR)
                return;
        }
        if (watched[1].revents != 0)
            return;
        if (watched[0].revents != 0)
            onExit();
    }

    Descriptor m_process;
    Descriptor m_cancel;
    std::thread m_thread;
};

}

std::string fileNameOf(std::string_view path)
{
    const auto cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string imageName(std::uint64_t id)
{
    const std::string argument = firstArgument(id);
    if (isWindowsPath(argument))
        return fileNameOf(argument);
    return imagePath(id).filename().string();
}

std::filesystem::path imagePath(std::uint64_t id)
{
    std::error_code error;
    auto path = std::filesystem::read_symlink(entryOf(id, "exe"), error);
    if (error)
        return {};
    // A replaced or deleted image keeps its old path with this mark after it.
    constexpr std::string_view kDeleted = " (deleted)";
    std::string text = path.string();
    if (text.ends_with(kDeleted))
        text.resize(text.size() - kDeleted.size());
    return text;
}

bool exists(std::uint64_t id)
{
    return id != 0 && (::kill(pid_t(id), 0) == 0 || errno == EPERM);
}

std::optional<std::vector<RunningProcess>> list()
{
    std::error_code error;
    std::filesystem::directory_iterator entries(kProcFolder, error);
    if (error)
        return std::nullopt;
    std::vector<RunningProcess> processes;
    for (const auto& entry : entries) {
        const auto id = processNumber(entry.path().filename().string());
        if (!id)
            continue;
        std::string name = imageName(*id);
        if (!name.empty())
            processes.push_back({*id, std::move(name)});
    }
    return processes;
}

std::unique_ptr<ExitWatch> ExitWatch::start(std::uint64_t id, std::function<void()> onExit)
{
#ifdef SYS_pidfd_open
    Descriptor process(int(::syscall(SYS_pidfd_open, pid_t(id), 0)));
    if (!process)
        return nullptr;
    Descriptor cancel(::eventfd(0, EFD_CLOEXEC));
    if (!cancel)
        return nullptr;
    return std::make_unique<PidfdExitWatch>(std::move(process), std::move(cancel),
                                            std::move(onExit));
#else
    (void)id;
    (void)onExit;
    return nullptr;
#endif
}

}
