/*
 * Runs a voice call of a chat room from end to end against the test server. Once the call's socket
 * is up, a synthetic microphone feed is played in, and the case waits in turn for a bot row with
 * speech, for sound at the speakers and for the end of the reply. It then interrupts the call and
 * checks that the session is gone.
 */
#include "VoiceRoom.h"

#include "chat/model/ChatRoomViewModel.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/voice/RoomVoice.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include <QSignalSpy>

using namespace voice_test;
using std::chrono::seconds;

namespace {

/// The bot's row that holds speech, or null.
const lumiaro::ChatMessage* spokenRow(const lumiaro::MessageListModel& model)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        const lumiaro::ChatMessage& message = model.messageAt(row);
        if (message.sender == lumiaro::ChatMessageSender::Bot && !message.voiceAudio.isEmpty())
            return &message;
    }
    return nullptr;
}

}

TEST_F(VoiceTest, ACallOfTheChatRoomHearsTheUserAndPlaysTheCharactersReplyIntoItsBubble)
{
    testing_support::LogCapture log;
    lumiaro::ChatRoomViewModel viewModel(nullptr, nullptr);
    common::ChatRoomInfo info;
    info.set_chat_room_id(room.chatRoomId().toStdString());
    info.set_agent_id(room.agentId().toStdString());
    viewModel.applyRoomInfoAndConnect(info);
    // Both spies are attached before the call begins, so no signal of the reply can be missed.
    QSignalSpy started(&viewModel, &lumiaro::ChatRoomViewModel::voiceReplyStarted);
    QSignalSpy finished(&viewModel, &lumiaro::ChatRoomViewModel::voiceReplyFinished);

    lumiaro::RoomVoice& voice = *viewModel.voice();
    voice.beginVoiceCall();
    ASSERT_FALSE(viewModel.voiceSessionId().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return server.socketCount(QStringLiteral("voice")) == 1; }));
    Recorder speakers;
    // The zero bytes after the tone are silence, so that the speech has an end.
    Player speech(QStringLiteral("microphone_feed"), tone(300, 1.0) + QByteArray(32000, '\0'));

    ASSERT_TRUE(test::waitUntil([&] { return spokenRow(*viewModel.messageModel()) != nullptr; },
                                seconds(30)))
        << [&] {
               // Evaluated only when the wait fails: the assertion then prints the whole captured
               // log.
               std::string all;
               for (const auto& line : log.lines())
                   all += line + "\n";
               return all;
           }();
    ASSERT_TRUE(test::waitUntil([&] { return rms(speakers.take()) > 0.01; }, seconds(10)));
    ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }, seconds(20)));
    ASSERT_FALSE(started.isEmpty());
    EXPECT_TRUE(started.first().at(0).toBool());
    // Audio goes out in whole blocks of 320 bytes: 640 passes, while 500 would leave 180 over.
    for (const auto& frame : callFrames())
        EXPECT_EQ(
            frame.msg_info().msg_detail().msg_elements(0).audio().audio_content().size() % 320, 0u);

    // An interruption ends the call and tells the page.
    QSignalSpy interrupted(&viewModel, &lumiaro::ChatRoomViewModel::voiceCallInterruptRequested);
    viewModel.interruptVoiceCall();
    // Checked without a wait, so the session id must be cleared before interruptVoiceCall returns.
    EXPECT_TRUE(viewModel.voiceSessionId().isEmpty());
    EXPECT_EQ(interrupted.size(), 1);
}
