/*
 * Sends push frames from the local server over a websocket and checks what the room, the message
 * list, the red dots and the log make of them. The fixture puts the dispatcher and the other
 * services on one connection's pushes, and push() returns once a frame has been handled, so a test
 * can check results on the next line. Calls and games are simulated through flags on the room and
 * the play status, which decide whether a reminder hangs up and whether a notification is held
 * back.
 */
#include "ChatRoomFixture.h"
#include "support/BuildFolders.h"
#include "support/CrashAgent.h"

#include "commerce/CommercePushes.h"
#include "commerce/CommerceService.h"
#include "commerce/InnerPushService.h"
#include "core/config/UserConfig.h"
#include "game/BuddyPlayStatus.h"
#include "game/VideoRecognitionPushes.h"
#include "mailbox/RedDotService.h"
#include "net/MainConnection.h"
#include "net/NyoWebSocketClient.h"
#include "proto/e_chat.pb.h"
#include "proto/push_common.pb.h"
#include "sdk/trovik/TrovikAgent.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"
#include "support/server/Wait.h"

#include <QDateTime>
#include <QSignalSpy>

#include <filesystem>
#include <fstream>

namespace {

using namespace std::chrono_literals;
using lumiaro::ChatMessageSender;
using lumiaro::PushDispatcher;
namespace common = nexo::qz::common;

// Short, so that a test can sit the time-out out: waiting twice as long, 600 ms, shows that no
// further hang-up comes.
constexpr auto kHangupTimeout = 300ms;

/// The room's dispatcher and the features' services on the main connection, as the program has
/// them.
class Push : public chattest::ChatRoomTest {
protected:
    Push()
    {
        // The services subscribe before the socket opens, so no frame can arrive ahead of them.
        dots.subscribeToPushes(connection.pushes());
        commerce::subscribeCommercePushes(connection.pushes(), &connection, wallet);
        lumiaro::buddy::subscribeVideoRecognitionPushes(connection.pushes(), &connection);
        // Connected after the router, so that a frame counts once everybody has had it.
        QObject::connect(socket, &NyoWebSocketClient::binaryMessageReceived, &connection,
                         [this] { ++frames; });
        // The spy has to exist before open(), or it could miss the signal it waits for.
        QSignalSpy connected(socket, &NyoWebSocketClient::connected);
        socket->open();
        EXPECT_TRUE(test::waitUntil([&] { return connected.size() > 0; }));
    }

    ~Push() override
    {
        // This body runs before the members are destroyed, so the socket goes while the services
        // and the counter its signals reach still exist.
        play.SetPlaying(false);
        socket->destroySocket();
    }

    void push(int type, const google::protobuf::MessageLite& body)
    {
        // The count is taken before sending and any rise ends the wait, so pushes have to go out
        // one at a time. A failed wait leaves this helper alone; the calling test carries on.
        const int before = frames;
        server.push(type, body);
        ASSERT_TRUE(test::waitUntil([&] { return frames > before; }));
    }

    // An empty content makes the dispatcher use its default text, and an empty voiceLine makes a
    // call end at once instead of after the line.
    static common::SystemRemindMsg energyDepleted(const std::string& content,
                                                  const std::string& voiceLine)
    {
        common::SystemRemindMsg remind;
        remind.set_msg_type(common::SMT_CONSUME_NO_ENERGY);
        remind.mutable_consume_qualify()->set_content(content);
        remind.mutable_consume_qualify()->set_consume_scene(3);
        remind.mutable_consume_qualify()->mutable_voice_info()->set_tts_url(voiceLine);
        return remind;
    }

    // The arrival address is the one the service requests to report that the notification came,
    // even if it is then suppressed.
    static common::InnerPushMsg notification(const std::string& jumpUrl, const QString& arrival)
    {
        common::InnerPushMsg inner;
        inner.set_msg_type(common::IPMT_COMMON_NOTIFY_MSG);
        auto& notify = *inner.mutable_common_notify();
        notify.set_title("新消息");
        notify.set_jump_url(jumpUrl);
        (*notify.mutable_stat_infos())[5].add_stat_urls(arrival.toStdString());
        return inner;
    }

    // Declaration order is construction order: play comes before the services that take it, and
    // connection before the socket and pushes() drawn from it.
    RedDotService dots;
    lumiaro::buddy::BuddyPlayStatus play;
    CommerceService wallet{play};
    MainConnection connection;
    NyoWebSocketClient* socket = connection.client();
    PushDispatcher dispatcher{room, model, connection.pushes(), play, nullptr, kHangupTimeout};
    // The lambda reads the flag at each check, so a test starts or ends a call just by setting
    // room.callRunning.
    commerce::InnerPushService notifications{connection.pushes(), play,
                                             [this] { return room.callRunning; }};
    int frames = 0;
};

TEST_F(Push, ChatStreamFramesGoBackToTheRoomWithTheirType)
{
    nexo::qz::e_chat_server::SendMessageRsp response;
    response.set_req_id("1700000000001");
    push(common::ETT_CHAT_MESSAGE, response);
    response.set_req_id("1700000000002");
    push(common::ETT_INTERACTIVE_CHAT_MESSAGE, response);
    push(common::ETT_CHAT_MESSAGE, common::RedDotInfo()); // parses as an empty response

    using Streamed = std::pair<int, std::string>;
    // The first number of each pair is the push type as it came in, 1 for an ordinary chat message
    // and 3 for an interactive one. The last pair shows that a response with an empty req_id is
    // still handed on.
    EXPECT_EQ(room.streamed,
              QList<Streamed>({{1, "1700000000001"}, {3, "1700000000002"}, {1, ""}}));
}

TEST_F(Push, RedDotsReachTheirService)
{
    common::RedDotInfo dot;
    dot.set_pos(common::RED_POS_SITE_MSG);
    dot.set_status(common::RED_DOT_STATUS_UNREAD);
    push(common::ETT_RED_DOT, dot);
    EXPECT_TRUE(dots.hasRedDot(common::RED_POS_SITE_MSG));
    dot.set_status(common::RED_DOT_STATUS_READ);
    push(common::ETT_RED_DOT, dot);
    EXPECT_FALSE(dots.hasRedDot(common::RED_POS_SITE_MSG));
}

TEST_F(Push, RemindersOfPlayingTooLongAreRowsOfTheirOwn)
{
    common::SystemRemindMsg remind;
    remind.set_msg_type(common::SMT_ANTI_ADDICTION);
    // Content of nothing but spaces adds no row.
    remind.mutable_anti_addiction()->set_content("   ");
    push(common::ETT_SYSTEM_MSG_REMIND, remind);
    EXPECT_EQ(model.rowCount(), 0);

    remind.mutable_anti_addiction()->set_content("  你已经连续游戏两小时了，休息一下吧 ");
    push(common::ETT_SYSTEM_MSG_REMIND, remind);
    remind.clear_anti_addiction(); // an anti-addiction type without its content
    push(common::ETT_SYSTEM_MSG_REMIND, remind);
    // Of the three pushes only the second leaves a row, its text trimmed at both ends.
    ASSERT_EQ(model.rowCount(), 1);
    const auto& row = model.messageAt(0);
    EXPECT_EQ(row.sender, ChatMessageSender::Reminder);
    EXPECT_EQ(row.text.text(), "你已经连续游戏两小时了，休息一下吧");
    // The reminder has no message id, but it does carry a send time.
    EXPECT_EQ(row.elementMsgId, 0);
    EXPECT_GT(row.sendTime, 0);
}

TEST_F(Push, EnergyRunningOutShowsThePopupAndHangsUpAfterTheVoiceLine)
{
    QSignalSpy popups(&dispatcher, &PushDispatcher::energyLimitPopupRequested);
    QSignalSpy refreshes(&dispatcher, &PushDispatcher::energyBalanceRefreshRequested);

    // Outside a call: the popup alone.
    push(common::ETT_SYSTEM_MSG_REMIND, energyDepleted("", "https://localhost/line.wav"));
    ASSERT_EQ(popups.size(), 1);
    const auto data = popups[0][0].value<EnergyLimitPopupData>();
    // The push had empty content, so this is the dispatcher's default text.
    EXPECT_EQ(data.content, "能量不足，角色将无法与你互动");
    EXPECT_EQ(data.consumeScene, 3);
    EXPECT_EQ(refreshes.size(), 1);
    EXPECT_TRUE(room.spoken.isEmpty());

    // In a call while replying: the reply pauses, the line plays, and the call ends after it.
    room.callRunning = true;
    room.isGenerating = true;
    push(common::ETT_SYSTEM_MSG_REMIND, energyDepleted("没电啦", "https://localhost/line.wav"));
    EXPECT_EQ(popups.last()[0].value<EnergyLimitPopupData>().content, "没电啦");
    EXPECT_EQ(room.pauses, 1);
    EXPECT_EQ(room.spoken, QStringList{"https://localhost/line.wav"});
    EXPECT_TRUE(dispatcher.energyHangupPending());
    // The test room only records the address and plays nothing, so the end of the line is
    // announced by hand.
    dispatcher.onTtsQueueFinished();
    EXPECT_EQ(room.hangUps, 1);
    // Waits past the time-out to show that the end of the line cancelled it: the count stays at 1
    // instead of reaching 2.
    test::runEventsFor(kHangupTimeout * 2);
    EXPECT_EQ(room.hangUps, 1);

    // A line that never ends: the time-out hangs up, and the late end does nothing more.
    room.isGenerating = false;
    push(common::ETT_SYSTEM_MSG_REMIND, energyDepleted("没电啦", "https://localhost/line.wav"));
    ASSERT_TRUE(test::waitUntil([&] { return room.hangUps == 2; }));
    EXPECT_FALSE(dispatcher.energyHangupPending());
    dispatcher.onTtsQueueFinished();
    EXPECT_EQ(room.hangUps, 2);

    // Without a line the call ends at once.
    push(common::ETT_SYSTEM_MSG_REMIND, energyDepleted("没电啦", ""));
    // No waiting here: the hang-up has happened by the time push() returns.
    EXPECT_EQ(room.hangUps, 3);
    // Still 1 from the first call, because isGenerating was false for the last two pushes and
    // there was no reply to pause.
    EXPECT_EQ(room.pauses, 1);
}

// The line is spoken although no call is running, unlike the idle case, where the popup comes
// alone. No hang-up is scheduled, and none follows within twice the time-out.
TEST_F(Push, EnergyRunningOutInAGameLetsTheGameGoOn)
{
    play.SetPlaying(true);
    push(common::ETT_SYSTEM_MSG_REMIND, energyDepleted("没电啦", "https://localhost/line.wav"));
    EXPECT_EQ(room.spoken, QStringList{"https://localhost/line.wav"});
    EXPECT_FALSE(dispatcher.energyHangupPending());
    test::runEventsFor(kHangupTimeout * 2);
    EXPECT_EQ(room.hangUps, 0);
}

TEST_F(Push, NotificationsForAnotherCharacterWaitWhileTheUserIsBusy)
{
    ASSERT_TRUE(UserConfig::setCurrentAgentId(chattest::kAgentId));
    // The parameter is spelled Agent_ID here and agent_id below; both have to be recognised, or
    // the busy cases would count as naming no agent.
    const QString other = QStringLiteral("vyr://chat?Agent_ID=%1").arg(chattest::kOtherAgentId);
    const QString same = QStringLiteral("vyr://chat?agent_id=%1").arg(chattest::kAgentId);
    const struct {
        const char* what;
        bool inCall, inPlay;
        QString url;
        bool suppressed;
    } cases[] = {
        {"idle", false, false, other, false},
        {"in a call", true, false, other, true},
        {"in a game", false, true, other, true},
        {"same agent", true, true, same, false},
        {"no agent", true, true, "vyr://mailbox", false},
    };
    // Suppression takes both a busy user and an address naming a different agent. With call and
    // game both on, the same agent still gets through, and so does an address without one.
    for (const auto& [what, inCall, inPlay, url, suppressed] : cases) {
        room.callRunning = inCall;
        play.SetPlaying(inPlay);
        EXPECT_EQ(notifications.shouldSuppressPushForBotMismatch(url), suppressed) << what;
    }

    // A suppressed notification still counts as arrived.
    room.callRunning = true;
    push(common::ETT_INNER_PUSH,
         notification(other.toStdString(), server.siteUrl("/stat/arrived").toString()));
    // The request to the local server's own site proves the arrival was reported.
    EXPECT_EQ(server.waitFor("/stat/arrived").size(), 1);
}

TEST_F(Push, ASuppressedNotificationIsLoggedAndReportedOnceInFiveMinutesPerCharacter)
{
    // The crash agent writes its reports to a folder of this test's own, so the count below
    // includes no others.
    const auto folder = testing_support::privateRoot() / "crash-reports";
    ASSERT_TRUE(testing_support::startCrashAgent(folder));
    ASSERT_TRUE(UserConfig::setCurrentAgentId(chattest::kAgentId));
    room.callRunning = true;
    const QString other = QStringLiteral("vyr://chat?agent_id=%1").arg(chattest::kOtherAgentId);
    const QString third = QStringLiteral("vyr://chat?agent_id=A3");

    testing_support::LogCapture log;
    EXPECT_TRUE(notifications.shouldSuppressPushForBotMismatch(other));
    EXPECT_TRUE(notifications.shouldSuppressPushForBotMismatch(other));
    EXPECT_TRUE(notifications.shouldSuppressPushForBotMismatch(third));
    // All three calls suppress, but the second repeats the first character within five minutes and
    // is not logged: 3 calls, 2 lines.
    EXPECT_EQ(log.count("inner push suppressed: bot id mismatch while busy"), 2);
    const std::string line = "inner push suppressed: bot id mismatch while busy: pushBotId='"
                             + std::string(chattest::kOtherAgentId) + "', currentBotId='"
                             + chattest::kAgentId + "', inPlay=0, inCall=1, jumpUrl='"
                             + other.toStdString() + "'";
    // The full line names the other character, so it matches one of the two; the second is about
    // A3.
    EXPECT_EQ(log.count(line), 1);

    const std::vector<std::string> reports = testing_support::errorReports(folder);
    ASSERT_EQ(reports.size(), 2u);
    int naming = 0;
    for (const std::string& report : reports) {
        EXPECT_NE(report.find("type: InnerPushBotIdMismatch\n"), std::string::npos) << report;
        // The location is a fixed label: it says ChatRoomViewModel although the method called here
        // belongs to InnerPushService.
        EXPECT_NE(report.find("location: ChatRoomViewModel::shouldSuppressPushForBotMismatch\n"),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find("thread: main\n"), std::string::npos) << report;
        naming += report.find("message: " + line + "\n") != std::string::npos;
    }
    // One report for each character, and just one of them carries the line built above.
    EXPECT_EQ(naming, 1);
}

TEST_F(Push, PushesOfOtherKindsAreTakenWithoutHarm)
{
    common::VideoRecognizeResult recognised;
    recognised.set_start_time(1700000000000);
    recognised.set_result("击杀");
    common::InnerPushMsg empty;
    // The type announces a popup but no body is set, so the message is dropped with content case
    // 0.
    empty.set_msg_type(common::IPMT_BOTTOM_RIGHT_POP_UP_MSG);
    common::SystemRemindMsg renewal;
    renewal.set_msg_type(common::SMT_RENEW_REMINDER);
    renewal.mutable_renew_reminder()->set_content("会员即将到期");

    testing_support::LogCapture log;
    push(common::ETT_VIDEO_RECOGNIZE_RESULT, recognised);
    push(common::ETT_INNER_PUSH, empty);
    push(common::ETT_SYSTEM_MSG_REMIND, renewal);
    push(common::ETT_COMMERCE_INFO_UPDATE, common::RedDotInfo());
    // Types 0 and 9 have no handler of their own and end up in the log as not being chat messages.
    push(0, common::RedDotInfo());
    push(9, common::RedDotInfo());
    // None of the six pushes may touch the room: no row, no streamed frame, no hang-up or pause.
    // The renewal reminder, unlike the one about playing too long, is only logged.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(room.streamed.isEmpty());
    EXPECT_EQ(room.hangUps + room.pauses, 0);

    // The time is formatted here in the local zone rather than written out, so the expected line
    // holds wherever the test runs.
    const std::string startTime = QDateTime::fromMSecsSinceEpoch(recognised.start_time())
                                      .toString("hh:mm:ss.zzz")
                                      .toStdString();
    const std::string lines[] = {
        "视频识别结果: " + startTime + " 击杀",
        "内 Push 右下角弹窗: 内容体缺失或不匹配，丢弃 msg_content_case=0",
        "续费提醒: 会员即将到期",
        "收到商业化更新消息，触发权益信息刷新",
        "收到非聊天消息类型: 0",
        "收到非聊天消息类型: 9",
    };
    // Exactly one line each, so a push handled twice would fail as surely as one that was ignored.
    for (const std::string& line : lines)
        EXPECT_EQ(log.count(line), 1) << line;
}

}
