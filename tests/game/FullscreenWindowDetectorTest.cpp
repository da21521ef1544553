#include "support/LogCapture.h"
#include "support/game/FakeGame.h"

#include "game/BuddyPlayStatus.h"
#include "game/FullscreenWindowDetector.h"
#include "game/detect/ProcessConfig.h"
#include "platform/desktop/DesktopWindows.h"

#include "support/server/Wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

namespace {

using lumiaro::FullscreenWindowDetector;
using lumiaro::buddy::BuddyPlayStatus;
using namespace lumiaro::game;

constexpr int kGameId = 5;

class FullScreen : public testing::Test {
protected:
    FullScreen()
    {
        ProcessGameInfo info;
        info.gameId = kGameId;
        info.processNames = {imageName().toUtf8()};
        info.windowClasses = {"SDL_app"};
        SetGameList({info});
        play.beginSession(QString::number(kGameId));
        // The program's finder chooses among the game's windows; here there is only the one.
        detector.setWindowFinder([](int gameId) {
            if (gameId != kGameId)
                return platform::WindowHandle::none;
            for (const platform::OtherWindow& window : platform::topLevelWindows())
                if (QString::fromStdString(window.exeName) == imageName())
                    return window.handle;
            return platform::WindowHandle::none;
        });
    }
    ~FullScreen() override { SetGameList({}); }

    static QString imageName() { return QStringLiteral("cs2-%1.exe").arg(::getpid()); }

    test::FakeGame::Options game() const
    {
        test::FakeGame::Options options;
        options.windowsPath = "C:\\Games\\" + imageName().toStdString();
        return options;
    }

    BuddyPlayStatus play;
    FullscreenWindowDetector detector{play};
    QSignalSpy changed{&detector, &FullscreenWindowDetector::fullscreenWindowChanged};
    QSignalSpy window{&detector, &FullscreenWindowDetector::gameWindowChanged};
};

}

TEST_F(FullScreen, IsToldOnceTheGamesWindowHoldsItAndOnceItLetsGo)
{
    testing_support::LogCapture log;
    test::FakeGame running(game());
    detector.start();
    detector.start();
    EXPECT_EQ(log.count("FullscreenWindowDetector 已启动，轮询间隔=500ms"), 1);
    ASSERT_TRUE(test::waitUntil([&] { return window.count() == 1; }));
    EXPECT_NE(window.at(0).at(0).toULongLong(), 0u);
    EXPECT_FALSE(FullscreenWindowDetector::gameWindowMinimized());

    running.command("fullscreen");
    ASSERT_TRUE(test::waitUntil([&] { return changed.count() == 1; }));
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    EXPECT_TRUE(FullscreenWindowDetector::lastRawFullscreen());
    EXPECT_EQ(log.count("检测到游戏进入独占全屏(FSE)，隐藏悬浮窗"), 1);

    running.command("windowed");
    ASSERT_TRUE(test::waitUntil([&] { return changed.count() == 2; }));
    EXPECT_FALSE(changed.at(1).at(0).toBool());
    EXPECT_EQ(window.count(), 1);
}

TEST_F(FullScreen, AStopEndsTheFullScreenOfTheGameThatWasPlayed)
{
    test::FakeGame running(game());
    running.command("fullscreen");
    detector.start();
    ASSERT_TRUE(test::waitUntil([&] { return changed.count() == 1; }));
    detector.stop();
    EXPECT_FALSE(detector.running());
    ASSERT_EQ(changed.count(), 2);
    EXPECT_FALSE(changed.at(1).at(0).toBool());
    EXPECT_FALSE(FullscreenWindowDetector::lastRawFullscreen());

    // Started again, the window and its full screen are told anew.
    detector.start();
    ASSERT_TRUE(test::waitUntil([&] { return changed.count() == 3; }));
    EXPECT_EQ(window.count(), 2);
}

TEST_F(FullScreen, HaltingOrDestroyingItTellsNothingOfTheFullScreen)
{
    test::FakeGame running(game());
    running.command("fullscreen");
    detector.start();
    ASSERT_TRUE(test::waitUntil([&] { return changed.count() == 1; }));
    detector.halt();
    EXPECT_FALSE(detector.running());
    EXPECT_EQ(changed.count(), 1);

    // Started again, the game's window is told anew, but its full screen was told already.
    detector.start();
    ASSERT_TRUE(test::waitUntil([&] { return window.count() == 2; }));
    test::runEventsFor(std::chrono::milliseconds(1200));
    EXPECT_EQ(changed.count(), 1);

    auto other = std::make_unique<FullscreenWindowDetector>(play);
    other->setWindowFinder(
        [&](int) { return platform::WindowHandle(window.at(1).at(0).toULongLong()); });
    QSignalSpy otherChanged(other.get(), &FullscreenWindowDetector::fullscreenWindowChanged);
    other->start();
    ASSERT_TRUE(test::waitUntil([&] { return otherChanged.count() == 1; }));
    other.reset();
    EXPECT_EQ(otherChanged.count(), 1);
}

TEST_F(FullScreen, WithoutAGameWindowNothingIsFullScreen)
{
    test::FakeGame other({.windowsPath = "C:\\Other\\other.exe", .fullScreen = true});
    detector.start();
    test::runEventsFor(std::chrono::milliseconds(1500));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(window.count(), 0);
    EXPECT_TRUE(FullscreenWindowDetector::gameWindowMinimized());
    EXPECT_FALSE(FullscreenWindowDetector::lastRawFullscreen());
}

TEST_F(FullScreen, AGameWindowThatIsGoneCountsAsMinimised)
{
    platform::WindowHandle gone = platform::WindowHandle::none;
    {
        test::FakeGame running(game());
        detector.start();
        ASSERT_TRUE(test::waitUntil([&] { return window.count() == 1; }));
        gone = platform::WindowHandle(window.at(0).at(0).toULongLong());
        ASSERT_TRUE(
            test::waitUntil([] { return !FullscreenWindowDetector::gameWindowMinimized(); }));
    }
    ASSERT_TRUE(test::waitUntil([&] { return !platform::windowExists(gone); }));
    // The finder still names the window it found last, as a game's finder may between its end
    // and the next look.
    detector.setWindowFinder([gone](int) { return gone; });
    detector.onTick();
    EXPECT_TRUE(FullscreenWindowDetector::gameWindowMinimized());
    EXPECT_FALSE(FullscreenWindowDetector::lastRawFullscreen());
}
