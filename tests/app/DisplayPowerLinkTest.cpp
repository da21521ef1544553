/*
 * Checks through the log that a chat page announced twice to the navigator pauses and resumes its
 * video once per monitor signal, and that a deleted page no longer reacts.
 */
#include "app/links/DisplayPowerLink.h"
#include "ChatPageInWindow.h"
#include "app/display/MonitorPowerEventFilter.h"
#include "chat/mainpage/ChatMainPage.h"
#include "mainwindow/MainWindowManager.h"
#include "support/LogCapture.h"
#include "support/session/ServerFixture.h"

#include <gtest/gtest.h>

namespace {

using DisplayPowerLink = WithServer;

TEST_F(DisplayPowerLink, EachMountedChatPageHearsTheMonitorGoOffAndOnOnce)
{
    lumiaro::MainWindowManager windows;
    lumiaro::MonitorPowerEventFilter power;
    lumiaro::linkDisplayPower(windows, power);
    signIn();
    ChatPageInWindow shown("agent-display");
    ASSERT_TRUE(shown.show());
    lumiaro::ChatMainPage* page = shown.page;
    // The page is announced again when its room is switched in the same host.
    emit windows.mainWindowCreated(page);
    emit windows.mainWindowCreated(page);
    // The capture runs to the end of the case, so its counts add up over both times the display
    // goes off.
    testing_support::LogCapture log;

    emit power.displayOff();
    emit power.displayOn();
    EXPECT_EQ(log.count("video pause: display off → 暂停 ChatMainPage 视频"), 1);
    EXPECT_EQ(log.count("video resume: display on → 恢复视频 mainActive="), 1);

    // A second pause would raise the count from 1 to 2.
    delete page;
    emit power.displayOff();
    EXPECT_EQ(log.count("video pause: display off"), 1);
}

}
