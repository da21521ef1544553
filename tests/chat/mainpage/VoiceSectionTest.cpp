/*
 * Runs the voice section against a shown page's room and watches its effects through signals,
 * recorded analytics events and captured log lines. A float switch goes out twice, as a signal to
 * the page and as an event carrying the character's id. Interrupting a call is a static step that
 * acts on whichever input it is handed, including none. Leaving ends the section's hold on the
 * room, after which the room's signals no longer reach it.
 */
#include "chat/mainpage/VoiceSection.h"

#include "float/AnalyticsJournal.h"
#include "support/LogCapture.h"
#include "support/chat/ShownRoomPage.h"
#include "support/server/Wait.h"

#include "audio/devices/AudioDeviceWatcher.h"
#include "chat/input/ChatInputWidget.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using lumiaro::ChatInputWidget;
using lumiaro::chatpage::VoiceSection;

namespace {

/// The section over a shown page's room and its chat input.
struct Voice {
    test::ShownRoomPage shown;
    // The section below takes this input and the shown page's room, so the three members must stay
    // in this order.
    ChatInputWidget* input = new ChatInputWidget(shown.play, shown.room.callVolume(),
                                                 shown.room.globalVolume(), &shown.page);
    VoiceSection* section = new VoiceSection(&shown.page, &shown.room, input, shown.room.agents(),
                                             QStringLiteral("agent-3"));
};

}

TEST(ChatPageVoice, TheFloatSwitchIsReportedForThePagesCharacterAndPassedOn)
{
    Voice voice;
    float_tests::AnalyticsJournal journal;
    QSignalSpy asked(voice.section, &VoiceSection::floatWindowVisibilityChangeRequested);
    voice.section->onFloatWindowToggled(true);
    voice.section->onFloatWindowToggled(false);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0][0].toBool());
    EXPECT_FALSE(asked[1][0].toBool());

    std::vector<std::string> statuses;
    // Events of other characters are passed over; only those with the id given to the section
    // count, and their order must match the switches.
    for (const auto& event : journal.events()) {
        if (event.param("bot_id") == "agent-3")
            statuses.push_back(event.param("btn_status"));
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{"on", "off"}));
}

TEST(ChatPageVoice, AnInterruptTurnsTheInputsCallOffAndWithoutAnInputOnlyWarns)
{
    test::ShownRoomPage shown;
    ChatInputWidget input(shown.play, shown.room.callVolume(), shown.room.globalVolume(),
                          &shown.page);
    input.setGeometry(0, 380, 960, 160);
    input.show();
    // The call button needs a microphone, which the device cache knows after its first probe.
    ASSERT_TRUE(
        test::waitUntil([] { return AudioDeviceWatcher::instance()->hasUsableInputDevice(); },
                        std::chrono::seconds(10)));
    // The interrupt needs an active call to end. Without the check that follows, an input that
    // never started one would pass the test as well.
    input.setCallActive(true);
    ASSERT_TRUE(input.isCallActive());
    testing_support::LogCapture log;
    VoiceSection::interruptCall(&input);
    EXPECT_FALSE(input.isCallActive());
    EXPECT_EQ(
        log.count("voiceCallInterruptRequested 收到: requestCallActive(false), has_chatInput=1"),
        1);

    // A null input is an accepted case: the log reports it with type -1 and the request is
    // dropped.
    VoiceSection::interruptCall(nullptr);
    EXPECT_EQ(log.count("has_chatInput=0 inputType=-1"), 1);
    EXPECT_EQ(log.count("requestCallActive: m_boundChatInput 为空，已忽略 active=0"), 1);
}

TEST(ChatPageVoice, AfterLeavingTheRoomReachesThePagesCallsNoMore)
{
    Voice voice;
    testing_support::LogCapture log;
    emit voice.shown.room.voiceCaptureError(QStringLiteral("麦克风采集已中断"));
    EXPECT_EQ(log.count("语音采集错误: 麦克风采集已中断"), 1);
    voice.section->leave();
    emit voice.shown.room.voiceCaptureError(QStringLiteral("麦克风采集已中断"));
    // The capture spans both emissions, so a count still at 1 means the second one was not logged.
    EXPECT_EQ(log.count("语音采集错误: 麦克风采集已中断"), 1);
    EXPECT_TRUE(voice.shown.room.voiceSessionId().isEmpty());
}
