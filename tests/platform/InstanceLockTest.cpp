#include "platform/InstanceLock.h"
#include "Processes.h"
#include "platform/Folders.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using platform::InstanceLock;

namespace {

constexpr char kName[] = "Local\\Lumiaro-SingleInstance-{8B3F2E94-7C1A-4F0D-9B62-2D5A6C7E1F08}";

/// 0 when another process holds the lock, 1 when it was free.
int lockIsFreeInAnotherProcess(std::string_view name)
{
    return test::inChildProcess([&] { return InstanceLock::tryAcquire(name) ? 1 : 0; });
}

/// A program that outlives this test unless it is killed.
class Sleeper {
public:
    Sleeper()
    {
        char program[] = "sleep";
        char seconds[] = "60";
        char* arguments[] = {program, seconds, nullptr};
        if (::posix_spawnp(&m_pid, "sleep", nullptr, nullptr, arguments, environ) != 0)
            m_pid = -1;
    }
    ~Sleeper()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool started() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

}

TEST(InstanceLock, OneHolderForEachNameAcrossProcesses)
{
    std::optional<InstanceLock> held = InstanceLock::tryAcquire(kName);
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->guards());
    EXPECT_FALSE(InstanceLock::tryAcquire(kName));
    EXPECT_EQ(lockIsFreeInAnotherProcess(kName), 0);
    EXPECT_EQ(lockIsFreeInAnotherProcess("another name"), 1);

    // Moving the lock keeps it held; dropping it frees it.
    std::optional<InstanceLock> moved = std::move(held);
    held.reset();
    EXPECT_EQ(lockIsFreeInAnotherProcess(kName), 0);
    moved.reset();
    EXPECT_EQ(lockIsFreeInAnotherProcess(kName), 1);
}

TEST(InstanceLock, TheSystemReleasesTheLockOfACrashedHolder)
{
    test::Child holder = test::Child::afterRunning([] {
        static std::optional<InstanceLock> lock = InstanceLock::tryAcquire(kName);
        if (!lock)
            ::_exit(2);
    });
    EXPECT_FALSE(InstanceLock::tryAcquire(kName));
    holder.kill();
    EXPECT_TRUE(InstanceLock::tryAcquire(kName));
}

TEST(InstanceLock, AProgramStartedByTheHolderDoesNotHoldIt)
{
    std::optional<InstanceLock> held = InstanceLock::tryAcquire(kName);
    ASSERT_TRUE(held);
    const Sleeper started;
    ASSERT_TRUE(started.started());
    held.reset();
    EXPECT_TRUE(InstanceLock::tryAcquire(kName));
}

TEST(InstanceLock, ANameThatIsNoFileNameStaysInTheRuntimeFolder)
{
    const fs::path runtime = platform::runtimeFolder();
    const auto held = InstanceLock::tryAcquire("../../escape/name");
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->guards());
    EXPECT_FALSE(InstanceLock::tryAcquire("../../escape/name"));
    EXPECT_FALSE(fs::exists(runtime.parent_path().parent_path() / "escape"));
    for (const auto& entry : fs::directory_iterator(runtime))
        EXPECT_EQ(entry.path().filename().string().find('/'), std::string::npos);
}

TEST(InstanceLock, WithoutARuntimeFolderTheProgramStillStarts)
{
    const test::ScopedVariable runtime("XDG_RUNTIME_DIR", "/nonexistent/runtime");
    const auto lock = InstanceLock::tryAcquire(kName);
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->guards());
}
