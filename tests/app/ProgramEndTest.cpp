/*
 * Checks when closing the host window ends the program. ProgramEnd follows a window manager and
 * calls its quit callback on a close unless a registered condition says that something can bring
 * the window back. The callback here only counts, so one case can close the window several times.
 */
#include "app/instance/ProgramEnd.h"
#include "mainwindow/MainWindowManager.h"

#include <QTest>

#include <gtest/gtest.h>

namespace lumiaro {
namespace {

/// The host window of `windows`, shown as the user sees it.
MainWindow* shownHost(MainWindowManager& windows)
{
    MainWindow* host = windows.ensureHostWindow();
    host->show();
    // A fatal assertion of gtest needs a function returning void, so this one only records the
    // failure and goes on.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(host));
    return host;
}

TEST(ProgramEnd, ClosingTheHostWindowEndsTheProgramUntilSomethingCanBringItBack)
{
    MainWindowManager windows;
    int quits = 0;
    ProgramEnd end(nullptr, [&] { ++quits; });
    end.follow(windows);

    shownHost(windows)->close();
    EXPECT_EQ(quits, 1) << "a closed window with no way back strands the user";

    bool trayShown = true;
    end.setCloseKeepsRunning([&] { return trayShown; });
    shownHost(windows)->close();
    EXPECT_EQ(quits, 1) << "with a tray icon closing only hides the window";
    ASSERT_TRUE(windows.hostWindow());
    EXPECT_FALSE(windows.hostWindow()->isVisible());

    // The condition is asked anew at each close, so changing the captured flag is enough.
    trayShown = false;
    shownHost(windows)->close();
    EXPECT_EQ(quits, 2);
    windows.shutdown();
}

TEST(ProgramEnd, AnyOneWayBackKeepsTheProgramRunning)
{
    MainWindowManager windows;
    int quits = 0;
    ProgramEnd end(nullptr, [&] { ++quits; });
    end.follow(windows);
    bool trayShown = false;
    bool ballShown = true;
    end.setCloseKeepsRunning([&] { return trayShown; });
    // Adds to the condition set before instead of replacing it; one that answers true is enough,
    // here the ball while the tray says false.
    end.addCloseKeepsRunning([&] { return ballShown; });
    shownHost(windows)->close();
    EXPECT_EQ(quits, 0) << "the float ball can bring the window back";

    ballShown = false;
    shownHost(windows)->close();
    EXPECT_EQ(quits, 1);
    windows.shutdown();
}

TEST(ProgramEnd, ALogoutTearingTheWindowDownIsNoClose)
{
    MainWindowManager windows;
    int quits = 0;
    ProgramEnd end(nullptr, [&] { ++quits; });
    end.follow(windows);
    shownHost(windows);

    // No condition is registered, so an ordinary close would raise the count here.
    windows.closeMainWs();
    EXPECT_EQ(windows.hostWindow(), nullptr);
    EXPECT_EQ(quits, 0);
}

}
}
