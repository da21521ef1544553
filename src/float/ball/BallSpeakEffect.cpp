/*
 * Lets words on show outrank the live speaker: a hint shown while the character speaks still gives
 * Idle.
 */
#include "float/ball/BallSpeakEffect.h"

namespace lumiaro {

void BallSpeakEffect::showText(int role)
{
    text_shown_ = true;
    text_role_ = role;
}

bool BallSpeakEffect::clearText()
{
    if (!text_shown_ && !text_role_)
        return false;
    text_shown_ = false;
    text_role_ = 0;
    return true;
}

std::optional<SpeakingState> BallSpeakEffect::shown(SpeakingState speaking) const
{
    // Idle in the optional keeps the effect up; an empty optional ends it.
    if (text_shown_)
        return SpeakingState(text_role_);
    if (speaking == SpeakingState::Idle)
        return std::nullopt;
    return speaking;
}

}
