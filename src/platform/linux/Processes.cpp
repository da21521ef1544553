#include "platform/Processes.h"

#include "platform/linux/Descriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include <array>
#include <atomic>
#include <fstream>
#include <unordered_map>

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

/// The root of the tree that this process sees; 0 while it sees every process.
std::atomic<std::uint64_t> seenRoot{0};

/// 0 when the process is gone. The parent's number follows the state, after the name in
/// parentheses, which may itself hold spaces and parentheses.
std::uint64_t parentOf(std::uint64_t id)
{
    std::ifstream file(entryOf(id, "stat"));
    std::string stat;
    std::getline(file, stat);
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return 0;
    char state = 0;
    unsigned long long parent = 0;
    return std::sscanf(stat.c_str() + nameEnd + 1, " %c %llu", &state, &parent) == 2 ? parent : 0;
}

/// Whether `id` is the seen root or below it; `parent` answers each step up.
template <typename Parent>
bool withinSeenTree(std::uint64_t id, Parent&& parent)
{
    const std::uint64_t root = seenRoot.load(std::memory_order_relaxed);
    if (root == 0)
        return true;
    // A tree is never this deep; the bound only guards against a loop in a changing table.
    constexpr int kDeepestTree = 4096;
    for (int depth = 0; id > 1 && depth < kDeepestTree; ++depth) {
        if (id == root)
            return true;
        id = parent(id);
    }
    return id == root;
}

std::filesystem::path imagePathOf(std::uint64_t id)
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

std::string imageNameOf(std::uint64_t id)
{
    const std::string argument = firstArgument(id);
    if (isWindowsPath(argument))
        return fileNameOf(argument);
    return imagePathOf(id).filename().string();
}

bool seen(std::uint64_t id)
{
    return withinSeenTree(id, parentOf);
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
    return seen(id) ? imageNameOf(id) : std::string();
}

std::filesystem::path imagePath(std::uint64_t id)
{
    return seen(id) ? imagePathOf(id) : std::filesystem::path();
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
    std::vector<std::uint64_t> ids;
    for (const auto& entry : entries) {
        if (const auto id = processNumber(entry.path().filename().string()))
            ids.push_back(*id);
    }
    // One reading of each parent serves every walk up the tree.
    std::unordered_map<std::uint64_t, std::uint64_t> parents;
    const auto parent = [&parents](std::uint64_t id) {
        const auto [known, added] = parents.try_emplace(id, 0);
        if (added)
            known->second = parentOf(id);
        return known->second;
    };
    std::vector<RunningProcess> processes;
    for (const std::uint64_t id : ids) {
        if (!withinSeenTree(id, parent))
            continue;
        std::string name = imageNameOf(id);
        if (!name.empty())
            processes.push_back({id, std::move(name)});
    }
    return processes;
}

void seeOnlyOwnTree()
{
    seenRoot.store(std::uint64_t(::getpid()), std::memory_order_relaxed);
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
