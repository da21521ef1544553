#pragma once

#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"
#include "support/audio/AudioOutputStandIn.h"

namespace testing_support {

/// A play session over the case's own record, with no known games: what a ball under test shows,
/// and what it tells when it enters or leaves play.
class PlaySessionOver {
public:
    explicit PlaySessionOver(lumiaro::buddy::BuddyPlayStatus& play)
        : m_session(play, m_games, m_audio)
    {
    }

    lumiaro::PlaySession& session() { return m_session; }

private:
    lumiaro::game::GameListManager m_games;
    test::AudioOutputStandIn m_audio;
    lumiaro::PlaySession m_session;
};

}
