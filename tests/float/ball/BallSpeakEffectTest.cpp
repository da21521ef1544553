/*
 * Checks the rule that decides whose effect is up, without any view. Words on show come first and
 * name their speaker, then whoever is speaking counts, and with neither there is no effect. An
 * empty optional means that the effect goes, which differs from `Idle`, where it stays up with no
 * speaker.
 */
#include "float/ball/BallSpeakEffect.h"

#include <gtest/gtest.h>

namespace {

using lumiaro::BallSpeakEffect;
using lumiaro::SpeakingState;

TEST(BallSpeakEffect, WordsShownNameTheirSpeakerElseWhoeverSpeaksAndWithNeitherItGoes)
{
    const struct {
        // Empty means that `showText()` is not called at all. With the user's words up while the
        // character speaks, `shown()` still gives the user.
        std::optional<int> textRole;
        SpeakingState speaking;
        std::optional<SpeakingState> shown;
    } cases[] = {
        {std::nullopt, SpeakingState::Idle, std::nullopt},
        {std::nullopt, SpeakingState::BotSpeaking, SpeakingState::BotSpeaking},
        {std::nullopt, SpeakingState::UserSpeaking, SpeakingState::UserSpeaking},
        {int(SpeakingState::BotSpeaking), SpeakingState::Idle, SpeakingState::BotSpeaking},
        {int(SpeakingState::UserSpeaking), SpeakingState::BotSpeaking, SpeakingState::UserSpeaking},
        // A hint keeps the effect up without a speaker.
        {0, SpeakingState::Idle, SpeakingState::Idle},
        {0, SpeakingState::BotSpeaking, SpeakingState::Idle},
    };
    for (const auto& [textRole, speaking, shown] : cases) {
        SCOPED_TRACE(testing::Message()
                     << "text " << textRole.value_or(-1) << " speaking " << int(speaking));
        // A new effect for each row, as words shown in one would otherwise decide the next.
        BallSpeakEffect effect;
        if (textRole)
            effect.showText(*textRole);
        EXPECT_EQ(effect.textShown(), textRole.has_value());
        EXPECT_EQ(effect.shown(speaking), shown);
    }
}

TEST(BallSpeakEffect, ClearingTheWordsHandsTheEffectBackToWhoeverSpeaksOnce)
{
    BallSpeakEffect effect;
    // The result tells whether there were words to clear: false here, true after `showText()`,
    // then false again.
    EXPECT_FALSE(effect.clearText());
    effect.showText(int(SpeakingState::BotSpeaking));
    EXPECT_TRUE(effect.clearText());
    EXPECT_FALSE(effect.textShown());
    EXPECT_EQ(effect.shown(SpeakingState::Idle), std::nullopt);
    EXPECT_EQ(effect.shown(SpeakingState::UserSpeaking), SpeakingState::UserSpeaking);
    EXPECT_FALSE(effect.clearText());
    // The docked form's words are apart from the open ball's.
    effect.setDockedWordsUp(true);
    EXPECT_FALSE(effect.clearText());
    EXPECT_TRUE(effect.dockedWordsUp());
}

}
