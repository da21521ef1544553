#include "float/FloatPlayFilter.h"

namespace lumiaro {

std::optional<bool> ballPlayStep(PlayState state, bool followsPlay)
{
    if (state != PlayState::Playing && state != PlayState::Idle)
        return std::nullopt;
    const bool playing = state == PlayState::Playing;
    if (playing == followsPlay)
        return std::nullopt;
    return playing;
}

std::optional<bool> FloatPlayFilter::step(PlayState state)
{
    const std::optional<bool> next = ballPlayStep(state, m_followsPlay);
    if (next)
        m_followsPlay = *next;
    return next;
}

}
