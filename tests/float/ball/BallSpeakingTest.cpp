/*
 * Covers how requests for a speaker turn into settled states, and which frame files belong to each
 * speaker. `request()` settles at once or, for the user straight after the character, starts a
 * wait that runs on the event loop. What is known about the character still being heard, set with
 * `setBotSpeaking()`, decides how that wait ends. The `settled` signal reports each state that
 * took effect, so the spy's list shows the order and also what was held back.
 */
#include "float/ball/BallSpeaking.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace {

using lumiaro::SpeakingState;

constexpr int kWaitMs = 5000;
constexpr auto Idle = SpeakingState::Idle;
constexpr auto User = SpeakingState::UserSpeaking;
constexpr auto Bot = SpeakingState::BotSpeaking;

std::vector<SpeakingState> settledStates(const QSignalSpy& spy)
{
    std::vector<SpeakingState> states;
    // The spy keeps one argument list per signal; the state is its first argument.
    for (const QList<QVariant>& arguments : spy)
        states.push_back(arguments.at(0).value<SpeakingState>());
    return states;
}

// Who speaks settles at once, except the user right after the character: that waits, and ends
// as the user's speech only when the character has gone quiet by then.
TEST(BallSpeaking, TheUserRightAfterTheCharacterWaitsForTheCharacterToStop)
{
    const struct {
        const char* what;
        // With requests for the character and then the user, a quiet character gives both states
        // once the wait is over. If the character is still speaking, only its own state is ever
        // settled and it stays the final one.
        std::vector<SpeakingState> requests;
        bool botStillSpeaking;
        std::vector<SpeakingState> settled;
        SpeakingState final;
    } cases[] = {
        {"the user", {User}, false, {User}, User},
        {"the character", {Bot}, true, {Bot}, Bot},
        {"the character, then quiet", {Bot, Idle}, false, {Bot, Idle}, Idle},
        {"the user after the character", {Bot, User}, false, {Bot, User}, User},
        {"an echo of the character", {Bot, User}, true, {Bot}, Bot},
        {"quiet before the wait ends", {Bot, User, Idle}, false, {Bot, Idle}, Idle},
        {"the character after the user", {User, Bot}, true, {User, Bot}, Bot},
    };
    for (const auto& c : cases) {
        lumiaro::BallSpeaking speaking;
        QSignalSpy spy(&speaking, &lumiaro::BallSpeaking::settled);
        // Set before the requests, so the answer is already in place when a wait starts and does
        // not change until it ends.
        speaking.setBotSpeaking(c.botStillSpeaking);
        for (const SpeakingState next : c.requests)
            speaking.request(next);
        // Rows that start no wait pass here at once, since the condition is tested before any
        // waiting.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !speaking.waiting(); }, kWaitMs)) << c.what;
        EXPECT_EQ(settledStates(spy), c.settled) << c.what;
        EXPECT_EQ(speaking.state(), c.final) << c.what;
    }
}

// The character heard again while the user's speech waits keeps the character on show.
TEST(BallSpeaking, TheCharacterHeardAgainEndsTheWait)
{
    lumiaro::BallSpeaking speaking;
    speaking.request(Bot);
    speaking.request(User);
    ASSERT_TRUE(speaking.waiting());
    // No events run between this call and the checks, so the wait has to end within the call
    // itself.
    speaking.setBotSpeaking(true);
    EXPECT_FALSE(speaking.waiting());
    EXPECT_EQ(speaking.state(), Bot);

    // The character is still the settled speaker, so this request waits as well. The first cancel
    // reports that there was a wait, the second that there is none left.
    speaking.request(User);
    EXPECT_TRUE(speaking.cancelWaiting());
    EXPECT_FALSE(speaking.cancelWaiting());
    speaking.request(User);
    // Goes back to idle from the character's state and drops a pending request with it.
    speaking.reset();
    EXPECT_FALSE(speaking.waiting());
    EXPECT_EQ(speaking.state(), Idle);
}

TEST(BallSpeaking, EachSpeakerHasFourFramesForTheBallAndTheDockedAvatar)
{
    const QString resources = QStringLiteral(":/Lumiaro/resources/");
    const struct {
        SpeakingState role;
        bool minimized;
        // Matters only for the character's frames; the user's are the same set of names either
        // way, and idle uses the character's.
        bool defaultCharacter;
        const char* prefix;
    } cases[] = {
        {User, false, false, "float_user_speak_mini"},
        {User, true, true, "float_min_user_speak"},
        {Bot, false, false, "float_bot_speak_mini"},
        {Bot, true, false, "float_min_bot_speak"},
        {Bot, false, true, "float_bot_speak_mini_default"},
        {Bot, true, true, "float_min_bot_default_speak"},
        {Idle, false, false, "float_bot_speak_mini"},
    };
    for (const auto& [role, minimized, defaultCharacter, prefix] : cases) {
        QStringList expected;
        // Frames count from 0 to 3, so the docked user's first is
        // `:/Lumiaro/resources/float_min_user_speak0.png`.
        for (int frame = 0; frame < 4; ++frame)
            expected << resources + QLatin1String(prefix) + QString::number(frame)
                            + QStringLiteral(".png");
        EXPECT_EQ(lumiaro::speakFramePaths(role, minimized, defaultCharacter), expected) << prefix;
        // Looks the path up among the built-in resources, so a picture renamed or left out there
        // fails here and not as an empty effect.
        for (const QString& path : expected)
            EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    }
}

}
