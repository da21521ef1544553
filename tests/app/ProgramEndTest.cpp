#include "app/instance/ProgramEnd.h"
#include "mainwindow/MainWindowManager.h"

#include <QTest>

#include <gtest/gtest.h>

namespace lumiaro {
namespace {

/// The host window, shown as the user sees it.
MainWindow* shownHost()
{
    MainWindow* host = MainWindowManager::instance().ensureHostWindow();
    host->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(host));
    return host;
}

TEST(ProgramEnd, ClosingTheHostWindowEndsTheProgramUntilSomethingCanBringItBack)
{
    int quits = 0;
    ProgramEnd end(nullptr, [&] { ++quits; });
    end.follow(MainWindowManager::instance());

    shownHost()->close();
    EXPECT_EQ(quits, 1) << "a closed window with no way back strands the user";

    bool trayShown = true;
    end.setCloseKeepsRunning([&] { return trayShown; });
    shownHost()->close();
    EXPECT_EQ(quits, 1) << "with a tray icon closing only hides the window";
    ASSERT_TRUE(MainWindowManager::instance().hostWindow());
    EXPECT_FALSE(MainWindowManager::instance().hostWindow()->isVisible());

    trayShown = false;
    shownHost()->close();
    EXPECT_EQ(quits, 2);
}

TEST(ProgramEnd, AnyOneWayBackKeepsTheProgramRunning)
{
    int quits = 0;
    ProgramEnd end(nullptr, [&] { ++quits; });
    end.follow(MainWindowManager::instance());
    bool trayShown = false;
    bool ballShown = true;
    end.setCloseKeepsRunning([&] { return trayShown; });
    end.addCloseKeepsRunning([&] { return ballShown; });
    shownHost()->close();
    EXPECT_EQ(quits, 0) << "the float ball can bring the window back";

    ballShown = false;
    shownHost()->close();
    EXPECT_EQ(quits, 1);
}

TEST(ProgramEnd, ALogoutTearingTheWindowDownIsNoClose)
{
    int quits = 0;
    ProgramEnd end(nullptr, [&] { ++quits; });
    end.follow(MainWindowManager::instance());
    shownHost();

    MainWindowManager::instance().closeMainWs();
    EXPECT_EQ(MainWindowManager::instance().hostWindow(), nullptr);
    EXPECT_EQ(quits, 0);
}

}
}
