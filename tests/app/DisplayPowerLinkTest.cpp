#include "app/links/DisplayPowerLink.h"
#include "app/display/MonitorPowerEventFilter.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "game/BuddyPlayStatus.h"
#include "mainwindow/MainWindowManager.h"
#include "support/LogCapture.h"
#include "support/session/ServerFixture.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using DisplayPowerLink = WithServer;

TEST_F(DisplayPowerLink, EachMountedChatPageHearsTheMonitorGoOffAndOnOnce)
{
    lumiaro::MainWindowManager windows;
    lumiaro::MonitorPowerEventFilter power;
    lumiaro::linkDisplayPower(windows, power);
    signIn();
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    lumiaro::ChatRoomViewModel viewModel{nullptr, play, callVolume, globalVolume, nullptr};
    QWidget window;
    window.resize(1920, 1080);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins({});
    nexo::qz::common::ChatRoomInfo room;
    room.set_agent_id("agent-display");
    auto* page = new lumiaro::ChatMainPage(room, &viewModel, &window);
    layout->addWidget(page);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The page is announced again when its room is switched in the same host.
    emit windows.mainWindowCreated(page);
    emit windows.mainWindowCreated(page);
    testing_support::LogCapture log;

    emit power.displayOff();
    emit power.displayOn();
    EXPECT_EQ(log.count("video pause: display off → 暂停 ChatMainPage 视频"), 1);
    EXPECT_EQ(log.count("video resume: display on → 恢复视频 mainActive="), 1);

    delete page;
    emit power.displayOff();
    EXPECT_EQ(log.count("video pause: display off"), 1);
}

}
