/*
 * Checks how FloatPressTalkCapture turns the talk key into requests to the page and the ball. A
 * press ends a running call and starts the capture; a release, or a long enough quiet, stops the
 * capture and resets the key. The fixture's links append each request to asked, so the tests
 * compare order as well as content. The timing belongs to the object behind talk(), and the room's
 * voice amplitude signal puts its end off.
 */
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "float/FloatPressTalk.h"
#include "float/FloatPressTalkCapture.h"
#include "game/BuddyPlayStatus.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QTest>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using lumiaro::FloatPressTalkCapture;
using namespace std::chrono_literals;

// An upper limit and not a fixed delay: qWaitFor returns as soon as its condition holds, so a
// generous value costs time only on failure.
constexpr int kWaitMs = 3000;

/// A page and a ball that write down what they are asked, in order, over a room of the case's own.
class PressTalkCapture : public testing::Test {
protected:
    FloatPressTalkCapture::Links links()
    {
        return {[this] { return hasPage; },
                [this] { return &room; },
                [this] { asked.push_back("start capture"); },
                [this] { asked.push_back("stop capture"); },
                [] { return true; },
                [this] { return inCall; },
                [this] {
                    // The flag drops along with the request, so a later query through the links
                    // finds no call running.
                    inCall = false;
                    asked.push_back("end call");
                },
                [this] { asked.push_back("reset key"); }};
    }

    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    // Built from the play state and both volume services, which therefore have to be declared
    // above it and are destroyed after it.
    lumiaro::ChatRoomViewModel room{nullptr, play, callVolume, globalVolume, nullptr};
    bool hasPage = true;
    bool inCall = false;
    std::vector<std::string> asked;
};

TEST_F(PressTalkCapture, APressEndsTheCallFirstAndTheReleaseEndsTheCaptureButWithoutAPageNothing)
{
    const struct {
        const char* what;
        bool hasPage;
        bool inCall;
        std::vector<std::string> asked;
    } cases[] = {
        {"in a call", true, true, {"end call", "start capture", "stop capture", "reset key"}},
        {"no call", true, false, {"start capture", "stop capture", "reset key"}},
        {"no page", false, true, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        hasPage = each.hasPage;
        inCall = each.inCall;
        asked.clear();
        FloatPressTalkCapture key(links(), nullptr);
        key.pressed();
        // Without a page the press does not start the timing, and the running call is left alone
        // too: that row expects no request at all.
        EXPECT_EQ(key.talk().timing(), each.hasPage);
        key.released();
        EXPECT_FALSE(key.talk().timing());
        EXPECT_EQ(asked, each.asked);
    }
}

TEST_F(PressTalkCapture, TheRoomsUserVoicePutsOffTheQuietThatEndsAHeldCaptureOnce)
{
    FloatPressTalkCapture key(links(), nullptr);
    key.talk().setSilence(500ms);
    key.pressed();
    // Each loud sample of the room starts the quiet over: the held key outlasts the silence.
    for (int sample = 0; sample < 7; ++sample) {
        QTest::qWait(100);
        emit room.userVoiceAmplitudeChanged(0.5);
    }
    // Seven waits of 100 ms add up to at least 700 ms, beyond the 500 ms silence, so without the
    // restarts "stop capture" would already be in the list.
    EXPECT_EQ(asked, std::vector<std::string>{"start capture"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !key.talk().timing(); }, kWaitMs));
    // The key was never released: the quiet alone brings the same two closing requests as a
    // release, each of them once.
    EXPECT_EQ(asked, (std::vector<std::string>{"start capture", "stop capture", "reset key"}));
}

TEST_F(PressTalkCapture, APressReleaseOrQuietWhosePageThrowsLogsItAndGoesNoFurther)
{
    FloatPressTalkCapture::Links failing = links();
    failing.startCapture = [] { throw std::runtime_error("page gone"); };
    failing.stopCapture = [] { throw std::runtime_error("page gone"); };
    // The replaced links have to be in place before this line, since the capture is built from
    // them; the others still serve the fixture.
    FloatPressTalkCapture capture(failing, nullptr);
    const struct {
        const char* failure;
        // The rows share one capture and run in this order, so the release follows a press whose
        // start failed. The last row emits the signal directly and needs no waiting for the timer.
        std::function<void()> handler;
    } cases[] = {
        {"onPressVoicePressed: 异常", [&] { capture.pressed(); }},
        {"onPressVoiceReleased: 异常", [&] { capture.released(); }},
        {"onSilent: 异常", [&] { emit capture.talk().silent(); }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.failure);
        testing_support::LogCapture log;
        // Qt does not support exceptions that leave a slot through the signal that called it, so
        // each handler has to catch its own.
        EXPECT_NO_THROW(item.handler());
        EXPECT_EQ(log.count(item.failure), 1);
    }
}
}
