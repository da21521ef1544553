/*
 * Checks two links of the voice changer: one resets it when a chat page is destroyed, the other
 * passes on the result of the game watch. Both cases emit the signals by hand, so they need no
 * real game.
 */
#include "app/links/VoiceChangerLink.h"
#include "audio/bridge/AudioBridgeManager.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "game/BuddyPlayStatus.h"
#include "game/detect/GameListManager.h"
#include "game/detect/HostGameWatch.h"
#include "mainwindow/MainWindowManager.h"
#include "voicechanger/VoiceChanger.h"
#include "voicechanger/engine/VoicePresetParams.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(VoiceChangerLink, AChatPageThatGoesSwitchesTheVoiceChangerOffAndClearsItsVoice)
{
    lumiaro::MainWindowManager windows;
    lumiaro::AudioBridgeManager bridges;
    lumiaro::VoiceChanger changer{bridges};
    lumiaro::endVoiceChangeWithChatPages(changer, windows);
    // A preset and a volume of 0.5 are set first, so that the null preset and the 1.0 expected at
    // the end are real changes.
    changer.setAudioEffect(&lumiaro::kVoicePresets[1], 0.5f);
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    lumiaro::ChatRoomViewModel viewModel{nullptr, play, callVolume, globalVolume, nullptr};
    nexo::qz::common::ChatRoomInfo room;
    room.set_agent_id("agent-voice");
    auto* page = new lumiaro::ChatMainPage(room, &viewModel, nullptr);
    emit windows.mainWindowCreated(page);
    // The arrival of a page must leave the voice alone; the reset belongs to its end.
    ASSERT_EQ(changer.currentPreset(), &lumiaro::kVoicePresets[1]);

    delete page;
    EXPECT_EQ(changer.currentPreset(), nullptr);
    EXPECT_FLOAT_EQ(changer.volume(), 1.0f);
    EXPECT_FALSE(changer.isEnabled());
}

}

TEST(VoiceChangerLink, TheGameWatchSetsWhetherAGameRunsEachTimeItChecks)
{
    lumiaro::AudioBridgeManager bridges;
    lumiaro::VoiceChanger changer{bridges};
    lumiaro::game::GameListManager games;
    lumiaro::game::HostGameWatch watch{games};
    lumiaro::followGameWatch(changer, watch);
    emit watch.runningGamesChecked(true);
    EXPECT_TRUE(changer.isGameRunning());
    // The opposite value follows, so a link that reacts to the first check alone would fail.
    emit watch.runningGamesChecked(false);
    EXPECT_FALSE(changer.isGameRunning());
}
