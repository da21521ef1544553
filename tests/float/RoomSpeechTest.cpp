/*
 * Emits a chat room's signals by hand and checks what reaches the ball: its text and its speaking
 * state. Binding a room has the speech object call the listen function it was built with, whose
 * connections carry text and amplitude into its slots; these look the ball up through a function
 * and change it. Binding another room, or null, cuts the earlier room off and ends any speaking in
 * progress. The last case needs no room: it calls the handlers directly with a ball lookup that
 * throws.
 */
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "float/FloatRoomSpeech.h"

#include "account/AgentInfoManager.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "core/config/UserConfig.h"
#include "float/ball/VyrPopupBall.h"
#include "game/BuddyPlayStatus.h"
#include "support/LogCapture.h"
#include "support/game/PlaySessionOver.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTextEdit>

#include <functional>
#include <stdexcept>

namespace {

// An upper bound only: qWaitFor returns as soon as its condition holds, so a passing wait takes
// about as long as the 300 ms pause.
constexpr int kWaitMs = 5000;

class RoomSpeech : public testing::Test {
protected:
    void SetUp() override { UserConfig::setUserId(QStringLiteral("speech-user")); }
    void TearDown() override { UserConfig::setUserId({}); }

    // Declaration order matters here: the ball takes its session from ballSession, which is built
    // on play, and speech is destroyed before the ball its functions point to.
    lumiaro::buddy::BuddyPlayStatus play;

    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    AgentInfoManager agents;
    // listenTo takes the address of speech, so the call sits in a lambda that runs once a room is
    // bound, when speech is fully built.
    lumiaro::FloatRoomSpeech speech{
        {[this] { return &ball; }, [this] { return &ball; }, [] { return nullptr; }},
        [this](lumiaro::ChatRoomViewModel& room) { return listenTo(room); },
        agents,
        nullptr};

    /// The room's signals reach the speech as the coordinator's slots hand them on.
    QList<QMetaObject::Connection> listenTo(lumiaro::ChatRoomViewModel& room)
    {
        using Room = lumiaro::ChatRoomViewModel;
        using Speech = lumiaro::FloatRoomSpeech;
        // Sender and receiver live in one thread, so an emit calls the slot before it returns, and
        // the cases can check the ball on the very next line. The handles go back to the speech
        // object so that it can cut these connections later.
        return {
            QObject::connect(&room, &Room::floatTextUpdated, &speech, &Speech::showText),
            QObject::connect(&room, &Room::botVoiceAmplitudeChanged, &speech,
                             &Speech::onBotVoiceAmplitude),
            QObject::connect(&room, &Room::userVoiceAmplitudeChanged, &speech,
                             &Speech::onUserVoiceAmplitude),
        };
    }
};

// The bound room's lines show in the ball's input; once the room is let go they no longer do.
TEST_F(RoomSpeech, TheBoundRoomsLinesShowOnTheBall)
{
    lumiaro::ChatRoomViewModel room(nullptr, play, callVolume, globalVolume, nullptr);
    speech.bindRoom(&room);
    EXPECT_EQ(speech.room(), &room);
    const auto* input = static_cast<QTextEdit*>(ball.chatInput());
    nexo::qz::common::TextMsgContent line;
    line.set_text("");
    emit room.floatTextUpdated(line, true);
    EXPECT_FALSE(ball.model()->botInitiatedDisplay());
    line.set_text("hi there");
    emit room.floatTextUpdated(line, true);
    EXPECT_EQ(input->toPlainText(), "hi there");
    EXPECT_TRUE(ball.model()->botInitiatedDisplay());

    speech.bindRoom(nullptr);
    EXPECT_EQ(speech.room(), nullptr);
    // Letting the room go does not clear the input. The earlier text staying there is what shows
    // that this one never arrived.
    line.set_text("not any more");
    emit room.floatTextUpdated(line, true);
    EXPECT_EQ(input->toPlainText(), "hi there");
}

// The user speaks from the first loud sample until 300 ms of quiet; a quiet sample starts
// nothing, and the end of play quiets both sides at once.
TEST_F(RoomSpeech, TheUserSpeaksFromTheFirstLoudSampleUntilAPauseOf300ms)
{
    lumiaro::ChatRoomViewModel room(nullptr, play, callVolume, globalVolume, nullptr);
    speech.bindRoom(&room);
    // Speech begins somewhere between these two samples: 0.005 leaves both sides idle, 0.2 makes
    // the user speak. The exact threshold is not pinned here.
    emit room.userVoiceAmplitudeChanged(0.005);
    EXPECT_FALSE(speech.anyoneSpeaking());
    EXPECT_EQ(ball.speakingState(), lumiaro::SpeakingState::Idle);
    emit room.userVoiceAmplitudeChanged(0.2);
    EXPECT_TRUE(speech.anyoneSpeaking());
    EXPECT_EQ(ball.speakingState(), lumiaro::SpeakingState::UserSpeaking);
    // No quiet sample follows the loud one, so the pause is measured by time passing without
    // sound. That needs a running event loop, which qWaitFor provides.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !speech.anyoneSpeaking(); }, kWaitMs));
    EXPECT_EQ(ball.speakingState(), lumiaro::SpeakingState::Idle);

    // The user must be speaking before quiet() is called, or the idle checks after it would prove
    // nothing; hence the ASSERT.
    emit room.userVoiceAmplitudeChanged(0.2);
    ASSERT_EQ(ball.speakingState(), lumiaro::SpeakingState::UserSpeaking);
    speech.quiet();
    EXPECT_FALSE(speech.anyoneSpeaking());
    EXPECT_EQ(ball.speakingState(), lumiaro::SpeakingState::Idle);
    speech.bindRoom(nullptr);
}

// A room let go never tells of the end of its speech: the speaking ends with it, at once, and
// rebinding the same room leaves the speaking as it is.
TEST_F(RoomSpeech, AnotherRoomBoundEndsTheSpeakingOfTheRoomBefore)
{
    lumiaro::ChatRoomViewModel first(nullptr, play, callVolume, globalVolume, nullptr);
    lumiaro::ChatRoomViewModel second(nullptr, play, callVolume, globalVolume, nullptr);
    speech.bindRoom(&first);
    emit first.userVoiceAmplitudeChanged(0.2);
    speech.bindRoom(&first);
    EXPECT_EQ(ball.speakingState(), lumiaro::SpeakingState::UserSpeaking);
    // No event loop runs between the loud sample and these checks, so the idle state comes from
    // the binding and not from the pause running out.
    speech.bindRoom(&second);
    EXPECT_FALSE(speech.anyoneSpeaking());
    EXPECT_EQ(ball.speakingState(), lumiaro::SpeakingState::Idle);
    emit second.userVoiceAmplitudeChanged(0.2);
    EXPECT_EQ(ball.speakingState(), lumiaro::SpeakingState::UserSpeaking);
    speech.bindRoom(nullptr);
    EXPECT_EQ(ball.speakingState(), lumiaro::SpeakingState::Idle);
}

// A ball that fails to be had fails only the handler that wanted it, which says so.
TEST(RoomSpeechFailure, AHandlerWhoseBallThrowsLogsItAndGoesNoFurther)
{
    AgentInfoManager agents;
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void, which does not fit a function that must give a ball.
    const auto throwing = []() -> VyrPopupBall* { throw std::runtime_error("ball gone"); };
    lumiaro::FloatRoomSpeech speech{{throwing, throwing, [] { return nullptr; }},
                                    [](auto&) { return QList<QMetaObject::Connection>(); },
                                    agents,
                                    nullptr};
    nexo::qz::common::TextMsgContent line;
    line.set_text("hi there");
    const struct {
        const char* failure;
        std::function<void()> handler;
    } cases[] = {
        {"showText: 异常", [&] { speech.showText(line, true); }},
        {"onTtsPlaybackStarted: 异常", [&] { speech.onTtsPlaybackStarted(true); }},
        {"onTtsPlaybackFinished: 异常", [&] { speech.onTtsPlaybackFinished(); }},
        {"onBotVoiceAmplitude: 异常", [&] { speech.onBotVoiceAmplitude(0.5); }},
        {"onUserVoiceAmplitude: 异常", [&] { speech.onUserVoiceAmplitude(0.5); }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.failure);
        // A new capture for each handler keeps the failures apart, so a count of one means this
        // handler logged its own failure exactly once.
        testing_support::LogCapture log;
        // Qt does not support exceptions that leave a slot, so each handler has to catch its own.
        EXPECT_NO_THROW(item.handler());
        EXPECT_EQ(log.count(item.failure), 1);
    }
}
}
