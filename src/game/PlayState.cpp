/*
 * Pure transition table of the play session: it keeps no state itself and returns the next one for
 * a state and an input. PlayingBegan and PlayingEnded are settled before the switch, so the cases
 * deal with the other inputs only. An input that a case does not name returns the state unchanged.
 */
#include "game/PlayState.h"

namespace lumiaro {

PlayState nextPlayState(PlayState state, PlayInput input)
{
    // Whatever stood before, the session's own word that it plays or ended wins.
    if (input == PlayInput::PlayingBegan)
        return PlayState::Playing;
    if (input == PlayInput::PlayingEnded)
        return PlayState::Idle;
    switch (state) {
    case PlayState::Idle:
        if (input == PlayInput::AudioWaitBegan)
            return PlayState::WaitingForAudio;
        if (input == PlayInput::StartRequested)
            return PlayState::Preparing;
        if (input == PlayInput::StartAsked)
            return PlayState::Starting;
        return state;
    case PlayState::WaitingForAudio:
        // An AudioWaitEnded that comes after this move finds Preparing and changes nothing.
        if (input == PlayInput::StartRequested)
            return PlayState::Preparing;
        if (input == PlayInput::StartAsked)
            return PlayState::Starting;
        if (input == PlayInput::AudioWaitEnded || input == PlayInput::StartRefused)
            return PlayState::Idle;
        return state;
    case PlayState::Preparing:
        if (input == PlayInput::StartAsked)
            return PlayState::Starting;
        if (input == PlayInput::StartRefused || input == PlayInput::StopAsked)
            return PlayState::Idle;
        return state;
    case PlayState::Starting:
        // An end asked for during a start drops the start: nothing will say it plays.
        if (input == PlayInput::StartRefused || input == PlayInput::StopAsked)
            return PlayState::Idle;
        return state;
    case PlayState::Playing:
        if (input == PlayInput::StopAsked)
            return PlayState::Stopping;
        return state;
    // Only PlayingBegan or PlayingEnded, handled above, leave this state; a start asked for
    // meanwhile is ignored.
    case PlayState::Stopping:
        return state;
    }
    // Each case returns, so only a value outside the enumerators gets here.
    return state;
}

}
