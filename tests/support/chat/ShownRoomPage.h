#pragma once

#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "game/BuddyPlayStatus.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace test {

/// A page shown at 960 × 540 over a room of its own, for the chat page's parts that hang over
/// the page and hear the room. A part made over it after the base goes with the page, before the
/// room.
struct ShownRoomPage {
    ShownRoomPage()
    {
        page.resize(960, 540);
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    }

    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    lumiaro::ChatRoomViewModel room{nullptr, play, callVolume, globalVolume, nullptr};
    QWidget page;
};

}
