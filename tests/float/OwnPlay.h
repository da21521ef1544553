#pragma once

#include "account/AgentInfoManager.h"
#include "audio/volume/CallModeVolumeService.h"
#include "float/hotkeys/HotkeyManager.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"
#include "support/audio/AudioOutputStandIn.h"

/// The play session that the float window's parts of a case show, over a record of the case's
/// own, with the keys, characters and call volume they follow.
struct OwnPlay {
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::game::GameListManager games;
    test::AudioOutputStandIn audioOutput;
    lumiaro::PlaySession session{play, games, audioOutput};
    lumiaro::HotkeyManager keys;
    AgentInfoManager agents;
    lumiaro::CallModeVolumeService callVolume;
};
