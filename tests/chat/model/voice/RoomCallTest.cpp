/*
 * Runs voice calls through the whole view model of a chat room, with a test server at the other
 * end. A call begins and ends through RoomVoice, while pushed frames come in by
 * handleIncomingMessage and can queue a spoken line whose end hangs up the call. The session id
 * ties these together: it is set while a call runs, is mirrored in the commerce service and goes
 * empty when the call ends. The tests read it, the signals and the log to see that each end is
 * told once and reaches the right call.
 */
#include "VoiceRoom.h"

#include "chat/model/MessageListModel.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "chat/model/room/RoomVoice.h"
#include "commerce/CommerceService.h"
#include "proto/commerce_proxy.pb.h"
#include "proto/e_connect.pb.h"
#include "proto/push_common.pb.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include <QMediaPlayer>
#include <QSignalSpy>

using namespace voice_test;
using std::chrono::seconds;

namespace {

/// The bot's row that holds speech, or null.
const lumiaro::ChatMessage* spokenRow(const lumiaro::MessageListModel& model)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        const lumiaro::ChatMessage& message = model.messageAt(row);
        // Rows are passed over until their audio has begun to arrive, so a reply that has only
        // text so far does not count.
        if (message.sender == lumiaro::ChatMessageSender::Bot && !message.voiceAudio.isEmpty())
            return &message;
    }
    return nullptr;
}

/// A main-socket frame telling that the user's energy ran out, with the line the character says.
QByteArray energyDepleted(const QString& voiceLine)
{
    // Three messages lie inside one another, each serialized into a bytes field of the next: the
    // reminder in the push, the push in the reply. The type set at each level tells the receiver
    // how to read what lies within.
    common::SystemRemindMsg remind;
    remind.set_msg_type(common::SMT_CONSUME_NO_ENERGY);
    remind.mutable_consume_qualify()->set_content("能量不足");
    remind.mutable_consume_qualify()->mutable_voice_info()->set_tts_url(voiceLine.toStdString());
    common::PushMsg push;
    push.set_msg_type(common::ETT_SYSTEM_MSG_REMIND);
    push.mutable_notification_data()->set_msg_buff(remind.SerializeAsString());
    nexo::qz::e_connect_server::Reply reply;
    reply.set_buffer(push.SerializeAsString());
    return QByteArray::fromStdString(reply.SerializeAsString());
}

}

TEST_F(VoiceTest, ACallOfTheChatRoomHearsTheUserAndPlaysTheCharactersReplyIntoItsBubble)
{
    testing_support::LogCapture log;
    lumiaro::ChatRoomViewModel viewModel(nullptr, play, callVolume, globalVolume, nullptr);
    openRoom(viewModel);
    QSignalSpy started(&viewModel, &lumiaro::ChatRoomViewModel::voiceReplyStarted);
    QSignalSpy finished(&viewModel, &lumiaro::ChatRoomViewModel::voiceReplyFinished);

    lumiaro::RoomVoice& voice = *viewModel.voice();
    voice.beginVoiceCall();
    ASSERT_FALSE(viewModel.voiceSessionId().isEmpty());
    // The call's socket is opened asynchronously. Speaking before it is connected could lose the
    // start of the user's words.
    ASSERT_TRUE(test::waitUntil([&] { return server.socketCount(QStringLiteral("voice")) == 1; }));
    Recorder speakers;
    // One second of tone and then 32000 zero bytes, which is another second of silence at 16 kHz
    // and 16 bits.
    Player speech(QStringLiteral("microphone_feed"), tone(300, 1.0) + QByteArray(32000, '\0'));

    ASSERT_TRUE(test::waitUntil([&] { return spokenRow(*viewModel.messageModel()) != nullptr; },
                                seconds(30)))
        << [&] {
               std::string all;
               for (const auto& line : log.lines())
                   all += line + "\n";
               return all;
           }();
    // Speech in the row does not prove that it was heard, so the sound at the speakers and the end
    // of the reply are waited for one after the other.
    ASSERT_TRUE(test::waitUntil([&] { return rms(speakers.take()) > 0.01; }, seconds(10)));
    ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }, seconds(20)));
    ASSERT_FALSE(started.isEmpty());
    EXPECT_TRUE(started.first().at(0).toBool());
    // The audio of each frame must consist of whole pieces of 320 bytes, or 160 samples of 16
    // bits: 640 bytes pass, 700 would leave a rest of 60.
    for (const auto& frame : callFrames())
        EXPECT_EQ(
            frame.msg_info().msg_detail().msg_elements(0).audio().audio_content().size() % 320, 0u);

    // An interruption ends the call and tells the page.
    QSignalSpy interrupted(&viewModel, &lumiaro::ChatRoomViewModel::voiceCallInterruptRequested);
    viewModel.interruptVoiceCall();
    // The session id is empty as soon as the call returns, with no event loop run in between.
    EXPECT_TRUE(viewModel.voiceSessionId().isEmpty());
    EXPECT_EQ(interrupted.size(), 1);
}

TEST_F(VoiceTest, TheCallEndsOnceAfterTheEnergyLineAndOnlyTheCallItWasSaidIn)
{
    testing_support::LogCapture log;
    lumiaro::ChatRoomViewModel viewModel(nullptr, play, callVolume, globalVolume, nullptr);
    openRoom(viewModel);
    QSignalSpy interrupted(&viewModel, &lumiaro::ChatRoomViewModel::voiceCallInterruptRequested);
    lumiaro::RoomVoice& voice = *viewModel.voice();

    // A line that cannot be fetched hangs up at once, as a failure.
    voice.beginVoiceCall();
    viewModel.handleIncomingMessage(
        energyDepleted(server.gatewayUrl("/tts/000000000000000000000000.wav").toString()));
    ASSERT_TRUE(test::waitUntil([&] { return !interrupted.isEmpty(); }, seconds(10)));
    EXPECT_TRUE(viewModel.voiceSessionId().isEmpty());
    // The reason in the log tells the two ways to hang up apart: this one comes from the failed
    // fetch, so the line about speech played to its end must be missing.
    EXPECT_EQ(log.count("playTtsUrl: 播放异常，立即中断语音通话 (reason=tts_failed)"), 1);
    EXPECT_EQ(log.count("能量耗尽语音播完"), 0);
    // Time for the interrupted queue to announce more, which it must not.
    test::runEventsFor(std::chrono::milliseconds(300));
    // Taken as a baseline, because the first half may have logged such lines already. The wait
    // below then looks for a new one.
    const int queuesDone = log.count("playTtsUrl: 队列播放完成");

    // The user hangs up before the line has played and calls again: the end of the old line
    // leaves the new call alone.
    const QString line =
        server.control("say", {{"text", "能量用完了，下次再聊吧"}}).value("url").toString();
    voice.beginVoiceCall();
    viewModel.handleIncomingMessage(energyDepleted(line));
    // Ending and beginning again happen without the event loop running, so the line queued in the
    // first call cannot have played yet and ends within the second.
    voice.endVoiceCall();
    voice.beginVoiceCall();
    ASSERT_TRUE(test::waitUntil([&] { return log.count("playTtsUrl: 队列播放完成") > queuesDone; },
                                seconds(30)));
    // Time for the old line's end to hang up the new call, which it must not.
    test::runEventsFor(std::chrono::milliseconds(300));
    // Still the one interruption from the failed line. Together with the session id that is still
    // set, it shows that the old line's end was not applied to the new call.
    EXPECT_EQ(interrupted.size(), 1);
    EXPECT_FALSE(viewModel.voiceSessionId().isEmpty());
    voice.endVoiceCall();
}

TEST_F(VoiceTest, AnotherCharactersRoomDropsTheSpeechQueuedForTheRoomBefore)
{
    QStringList urls;
    for (const char* text :
         {"第一句话说完了，我们再聊一会儿吧", "第二句话说完了", "第三句话说完了"})
        urls << server.control("say", {{"text", text}}).value("url").toString();
    nexo::qz::common::ChatRoomInfo other;
    other.set_agent_id("A03a809d63b42845fd1cab955c6942ac7");
    // The change of rooms is tried at two moments: while the first file is still being fetched,
    // and once its playback has been announced. Two files are still waiting behind it in both.
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "the first file plays" : "the first file is being fetched");
        testing_support::LogCapture log;
        lumiaro::ChatRoomViewModel viewModel(nullptr, play, callVolume, globalVolume, nullptr);
        openRoom(viewModel);
        QSignalSpy started(&viewModel, &lumiaro::ChatRoomViewModel::voiceReplyStarted);
        QSignalSpy finished(&viewModel, &lumiaro::ChatRoomViewModel::voiceReplyFinished);
        for (const QString& url : urls)
            viewModel.voice()->playTtsUrl(url);
        if (playing) {
            ASSERT_TRUE(test::waitUntil([&] { return !started.isEmpty(); }, seconds(30)));
        }

        // Entering the room of another agent must stop the current file and empty the queue. The
        // end of the reply is announced here even if its start never was.
        viewModel.startChat(other);
        ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }, seconds(5)));
        // Time for a dropped file to begin, which it must not.
        test::runEventsFor(std::chrono::milliseconds(1500));
        // The first file logs its turn even while it is only being fetched, so one line is right
        // in both cases. A second would mean that a dropped file had its turn.
        EXPECT_EQ(log.count("playTtsUrl: 正在播放"), 1);
        EXPECT_EQ(started.size(), playing ? 1 : 0);
        EXPECT_EQ(finished.size(), 1);
        const auto* player = viewModel.findChild<QMediaPlayer*>();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->playbackState(), QMediaPlayer::StoppedState);
    }
}

TEST_F(VoiceTest, TheCommerceServiceHearsOfEachCallsStartAndEndWithItsSession)
{
    lumiaro::ChatRoomViewModel viewModel(nullptr, play, callVolume, globalVolume, nullptr);
    openRoom(viewModel);
    lumiaro::RoomVoice& voice = *viewModel.voice();
    voice.beginVoiceCall();
    // Kept before the call ends, since the id is cleared then and the reports are compared with it
    // afterwards.
    const QString session = viewModel.voiceSessionId();
    ASSERT_FALSE(session.isEmpty());
    EXPECT_EQ(viewModel.commerce().voiceSessionId, session);
    voice.endVoiceCall();
    EXPECT_TRUE(viewModel.commerce().voiceSessionId.isEmpty());

    // The reports travel on requests of their own, so both must have arrived before they are read.
    server.waitFor("ActionReport", 2);
    const QList<test::Arrival> reports = server.record("ActionReport");
    ASSERT_EQ(reports.size(), 2);
    // Two reports on their own requests: the server may take the end first.
    std::set<int> actions;
    for (const test::Arrival& arrival : reports) {
        const auto report = arrival.as<nexo::qz::e_commerce_proxy::ActionReportReq>();
        actions.insert(report.action());
        EXPECT_EQ(QString::fromStdString(report.session_id()), session);
        EXPECT_EQ(report.agent_id(), viewModel.roomInfo().agent_id());
    }
    // The set takes no account of the order of arrival, and with exactly two reports it also rules
    // out the same action being sent twice.
    EXPECT_EQ(actions, (std::set<int>{common::CART_VOICE_CALL_START, common::CART_VOICE_CALL_END}));
}

TEST_F(VoiceTest, ARoomTakenDownMidCallEndsTheCallWithEverythingItTold)
{
    // Declared before the view model and so destroyed after it. The service is still there when
    // the view model goes, and can be read afterwards.
    CommerceService commerce(play);
    auto viewModel = std::make_unique<lumiaro::ChatRoomViewModel>(nullptr, play, callVolume,
                                                                  globalVolume, nullptr);
    viewModel->setCommerce(commerce);
    openRoom(*viewModel);
    viewModel->voice()->beginVoiceCall();
    ASSERT_FALSE(commerce.voiceSessionId.isEmpty());
    ASSERT_TRUE(callVolume.isInCall());

    // Created once the call is running, so it counts only what is logged while the room is taken
    // down.
    testing_support::LogCapture log;
    // No endVoiceCall comes before this: destroying the view model has to end the call by itself,
    // clear the session in the commerce service once and take the volume control out of its
    // in-call state.
    viewModel.reset();
    EXPECT_EQ(log.count("voice_session_id 清空"), 1);
    EXPECT_TRUE(commerce.voiceSessionId.isEmpty());
    EXPECT_FALSE(callVolume.isInCall());
}
