#include "RunningProgram.h"
#include "app/instance/SingleInstance.h"
#include "platform/InstanceLock.h"
#include "sdk/services/AppFolders.h"
#include "sdk/services/ServiceSettings.h"
#include "support/server/LocalServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>

namespace apptest {
namespace {

const QString kStarted = QStringLiteral("ScreenChangeDetector started at app process level");
const QString kActivated = QStringLiteral("second instance launch → activate existing windows");
const QString kVersionLine = QStringLiteral("Lumiaro version: 0.1.8.513");

/// Takes the single-instance lock of `profile` here, as a copy of the program would.
std::optional<platform::InstanceLock> holdLockOf(const Profile& profile)
{
    const QProcessEnvironment environment = profile.environment();
    const char* names[] = {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"};
    QByteArray saved[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i) {
        saved[i] = qgetenv(names[i]);
        qputenv(names[i], environment.value(QString::fromLatin1(names[i])).toLocal8Bit());
    }
    std::optional<platform::InstanceLock> lock =
        platform::InstanceLock::tryAcquire(lumiaro::singleInstanceLockName());
    for (std::size_t i = 0; i < std::size(names); ++i)
        qputenv(names[i], saved[i]);
    return lock;
}

TEST(SingleInstance, SecondStartRaisesTheFirstAndExitsWithZero)
{
    const Profile profile = Profile::fresh();
    RunningProgram first(profile);
    ASSERT_TRUE(first.waitForLog(kStarted));

    RunningProgram second(profile);
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_TRUE(first.waitForLog(kActivated));
    EXPECT_TRUE(first.running());
    // The second copy never started the program's body.
    EXPECT_EQ(profile.count(kVersionLine), 1);
}

TEST(SingleInstance, StartAfterKillNineRunsAtOnce)
{
    const Profile profile = Profile::fresh();
    RunningProgram killed(profile);
    ASSERT_TRUE(killed.waitForLog(kStarted));
    killed.killHard();

    RunningProgram next(profile);
    ASSERT_TRUE(next.waitForLog(kStarted, 2, std::chrono::seconds(10)));
    // It serves activations on the socket file the killed copy left behind.
    RunningProgram third(profile);
    EXPECT_EQ(third.waitForExit(), 0);
    EXPECT_TRUE(next.waitForLog(kActivated));
}

/// A copy that is ending still holds the lock while it no longer takes activations: a start in
/// that time waits for its end and then runs, where it would have asked the ending copy in vain.
TEST(SingleInstance, AStartWhileTheRunningCopyEndsRunsOnceItHasEnded)
{
    const Profile profile = Profile::fresh();
    std::optional<platform::InstanceLock> ending = holdLockOf(profile);
    ASSERT_TRUE(ending && ending->guards());

    RunningProgram next(profile);
    EXPECT_EQ(next.waitForExit(std::chrono::milliseconds(1500)), -1);
    EXPECT_EQ(profile.count(kVersionLine), 0);

    ending.reset();
    EXPECT_TRUE(next.waitForLog(kStarted, 1, std::chrono::seconds(10)));
    EXPECT_TRUE(next.running());
    // It serves activations itself.
    RunningProgram third(profile);
    EXPECT_EQ(third.waitForExit(), 0);
    EXPECT_TRUE(next.waitForLog(kActivated));
}

TEST(SingleInstance, ProfilesOfOneUserRunSideBySide)
{
    const Profile one = Profile::fresh();
    Profile other = Profile::fresh();
    other.runtime = one.runtime;

    RunningProgram first(one);
    RunningProgram second(other);
    ASSERT_TRUE(first.waitForLog(kStarted));
    ASSERT_TRUE(second.waitForLog(kStarted));
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(second.running());
    EXPECT_EQ(one.count(kActivated), 0);
}

TEST(SingleInstance, RestartedCopyWaitsForTheOldOneToEnd)
{
    const Profile profile = Profile::fresh();
    RunningProgram old(profile);
    ASSERT_TRUE(old.waitForLog(kStarted));

    QProcessEnvironment handOver;
    handOver.insert(QStringLiteral("LUMIARO_RESTART_HANDOVER"), QStringLiteral("1"));
    RunningProgram restarted(profile, handOver);
    // While the old copy runs, the new one neither starts nor asks it to come forward.
    EXPECT_EQ(restarted.waitForExit(std::chrono::milliseconds(1500)), -1);
    EXPECT_EQ(profile.count(kVersionLine), 1);
    EXPECT_EQ(profile.count(kActivated), 0);

    old.killHard();
    EXPECT_TRUE(restarted.waitForLog(kStarted, 2, std::chrono::seconds(10)));
    EXPECT_TRUE(restarted.running());
}

TEST(ProgramEnd, AnInterruptOrATerminationEndsThroughTheShutdownWithNothingLost)
{
    const struct {
        int number;
        const char* name;
    } cases[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}};
    for (const auto& [number, name] : cases) {
        SCOPED_TRACE(name);
        const Profile profile = Profile::fresh();
        RunningProgram program(profile);
        ASSERT_TRUE(program.waitForLog(kStarted));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("[Tamsel] q36=")));
        program.signal(number);
        EXPECT_EQ(program.waitForExit(), 0);
        const QString log = profile.log();
        const qsizetype received = log.indexOf(QStringLiteral("%1 received: quitting").arg(name));
        const qsizetype shutdown = log.indexOf(QStringLiteral("~VyrApp begin"));
        ASSERT_GE(received, 0);
        // Logged during the shutdown, so the log was flushed at the end as usual.
        EXPECT_GT(shutdown, received) << "the application object went down in its order";
        // The profile is free again at once: the next copy starts, not activates.
        RunningProgram next(profile);
        EXPECT_TRUE(next.waitForLog(kStarted, 2));
    }
}

/// The shared network manager runs a thread once it has talked to a server; the thread ends while
/// the application still stands, which the sanitizers' build checks at the exit.
TEST(ProgramEnd, AProgramThatTalkedToTheServerEndsItsNetworkThreadBeforeItsApplication)
{
    test::LocalServer server;
    const Profile profile = Profile::fresh();
    const std::filesystem::path services =
        profile.root / "config" / "lumiaro" / lumiaro::ServiceSettings::kFileName;
    std::filesystem::create_directories(services.parent_path());
    std::filesystem::copy_file(lumiaro::appConfigFolder() / lumiaro::ServiceSettings::kFileName,
                               services);
    RunningProgram program(profile);
    ASSERT_TRUE(program.waitForLog(QStringLiteral("[Network] reply:")));
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(), 0);
    const QString log = profile.log();
    const qsizetype shutdown = log.indexOf(QStringLiteral("~VyrApp begin"));
    ASSERT_GE(shutdown, 0);
    EXPECT_GT(log.indexOf(QStringLiteral("threads of the application ended")), shutdown);
}

TEST(PictureKit, TakesItsStartUpValuesBeforeAnyPageAsksForAPicture)
{
    const Profile profile = Profile::fresh();
    RunningProgram program(profile);
    const QString root =
        QString::fromStdString((profile.root / "cache" / "lumiaro" / "imagekit").string());
    const QString configured =
        QStringLiteral("configured cacheRoot='%1', memoryLimitBytes=536870912, "
                       "maxDecodePixels=104857600, decodeThreads=2")
            .arg(root);
    // Once with the kit's own defaults as it is made, once more as the application sets them.
    ASSERT_TRUE(program.waitForLog(configured, 2));
    const QString log = profile.log();
    EXPECT_LT(log.lastIndexOf(configured), log.indexOf(QStringLiteral("Qt Version:")));
    EXPECT_EQ(profile.count(QStringLiteral("configuration rejected after first request")), 0);
}

TEST(DeviceId, FirstRunHearsOfItLaterAndTheNextAtOnce)
{
    const Profile profile = Profile::fresh();
    const auto positionOf = [&](const QString& part, int occurrence) {
        const QString log = profile.log();
        qsizetype at = -1;
        for (int i = 0; i < occurrence; ++i)
            at = log.indexOf(part, at + 1);
        return at;
    };
    const QString idLine = QStringLiteral("[Tamsel] q36=");
    const QString body = QStringLiteral("Qt Version:");
    {
        RunningProgram first(profile);
        ASSERT_TRUE(first.waitForLog(idLine));
        EXPECT_GT(positionOf(idLine, 1), positionOf(body, 1));
    }
    {
        RunningProgram second(profile);
        ASSERT_TRUE(second.waitForLog(idLine, 2));
        ASSERT_TRUE(second.waitForLog(body, 2));
        EXPECT_LT(positionOf(idLine, 2), positionOf(body, 2));
    }
    // The same id both times.
    const QString log = profile.log();
    const qsizetype first = log.indexOf(idLine);
    const qsizetype second = log.indexOf(idLine, first + 1);
    EXPECT_EQ(log.mid(first, 50), log.mid(second, 50));
}

}
}
