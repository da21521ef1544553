#pragma once

#include "game/PlayState.h"

#include <optional>

namespace lumiaro {

/// Whether a state of the play session moves the ball into play or out of it: the ball enters
/// play when the session plays and leaves it when the session is idle again, whoever started or
/// ended it. The states between (a wait, a start, an end under way) leave the ball as it is, and
/// so does a state that the ball follows already. `followsPlay` is whether the ball last followed
/// the session into play; true for into play, false for out of it, none for no change.
std::optional<bool> ballPlayStep(PlayState state, bool followsPlay);

/// The ball's side of `ballPlayStep`: what it last followed, moved on by each state it is told.
class FloatPlayFilter {
public:
    /// Starts from the session's state at the time: playing or not.
    explicit FloatPlayFilter(PlayState state)
        : m_followsPlay(state == PlayState::Playing)
    {
    }

    /// The step the ball takes as the session moves to `state`, if any.
    std::optional<bool> step(PlayState state);
    /// Whether the ball follows the session in play now.
    bool followsPlay() const { return m_followsPlay; }

private:
    bool m_followsPlay;
};

}
