#include "float/FloatPlayFilter.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using lumiaro::FloatPlayFilter;
using lumiaro::PlayState;

TEST(FloatPlayFilter, OnlyPlayingAndIdleMoveTheBallAndOnlyWhenItFollowedTheOther)
{
    const struct {
        PlayState state;
        bool followsPlay;
        std::optional<bool> step;
    } cases[] = {
        {PlayState::Playing, false, true},
        {PlayState::Playing, true, std::nullopt},
        {PlayState::Idle, true, false},
        {PlayState::Idle, false, std::nullopt},
        {PlayState::WaitingForAudio, false, std::nullopt},
        {PlayState::WaitingForAudio, true, std::nullopt},
        {PlayState::Preparing, false, std::nullopt},
        {PlayState::Starting, false, std::nullopt},
        {PlayState::Stopping, true, std::nullopt},
        {PlayState::Stopping, false, std::nullopt},
    };
    for (const auto& [state, followsPlay, step] : cases)
        EXPECT_EQ(lumiaro::ballPlayStep(state, followsPlay), step)
            << "state " << int(state) << " followsPlay " << followsPlay;
}

TEST(FloatPlayFilter, ASessionsRoundEntersAndLeavesPlayOnceFromWhereTheBallStarted)
{
    const struct {
        PlayState initial;
        std::vector<PlayState> states;
        std::vector<std::optional<bool>> steps;
    } cases[] = {
        // A start that waited for audio, played, and ended.
        {PlayState::Idle,
         {PlayState::WaitingForAudio, PlayState::Preparing, PlayState::Starting, PlayState::Playing,
          PlayState::Playing, PlayState::Stopping, PlayState::Idle, PlayState::Idle},
         {std::nullopt, std::nullopt, std::nullopt, true, std::nullopt, std::nullopt, false,
          std::nullopt}},
        // A start that failed before play goes back to idle without the ball leaving play.
        {PlayState::Idle,
         {PlayState::Preparing, PlayState::Starting, PlayState::Idle},
         {std::nullopt, std::nullopt, std::nullopt}},
        // Made while a session plays, the ball follows it already and only its end moves it.
        {PlayState::Playing,
         {PlayState::Playing, PlayState::Stopping, PlayState::Idle, PlayState::Playing},
         {std::nullopt, std::nullopt, false, true}},
        // Made while a start is under way, the ball is out of play until the session plays.
        {PlayState::Starting, {PlayState::Idle, PlayState::Playing}, {std::nullopt, true}},
    };
    for (const auto& [initial, states, steps] : cases) {
        FloatPlayFilter filter(initial);
        EXPECT_EQ(filter.followsPlay(), initial == PlayState::Playing);
        ASSERT_EQ(states.size(), steps.size());
        for (size_t i = 0; i < states.size(); ++i) {
            EXPECT_EQ(filter.step(states[i]), steps[i]) << "from " << int(initial) << " at " << i;
            if (steps[i]) {
                EXPECT_EQ(filter.followsPlay(), *steps[i]);
            }
        }
    }
}
