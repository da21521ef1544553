/*
 * Checks how a page starts its room's chat: the order of log, hook and start, the taking over of a
 * room that has become ready, and the report of the first start's timing. Since these steps leave
 * little state to read, the tests count log lines, some of them from inside the hook. The timing
 * report depends on state shared by all `RoomStart` objects, which has to be reset before it is
 * tested.
 */
#include "chat/mainpage/RoomStart.h"

#include "support/LogCapture.h"
#include "support/chat/ShownRoomPage.h"

#include "ui/window/IHostWindow.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>

using lumiaro::chatpage::RoomStart;

namespace {

/// A host window as the page sees one.
class Host : public QWidget, public IHostWindow {
    Q_OBJECT
    Q_INTERFACES(IHostWindow)

public:
    std::string pageSessionId(int) const override { return "host-session"; }
    void trackOverlay(QWidget*) override {}
};

// Builds the room info a page receives; the background stays empty unless given.
nexo::qz::common::ChatRoomInfo room(const std::string& agent, const std::string& id,
                                    const std::string& background = {})
{
    nexo::qz::common::ChatRoomInfo info;
    info.set_agent_id(agent);
    info.set_chat_room_id(id);
    info.set_bg_img(background);
    return info;
}

}

TEST(ChatPageRoomStart, ShowingStartsTheRoomsChatOnceTheHookBetweenTheLogAndTheStart)
{
    test::ShownRoomPage shown;
    testing_support::LogCapture log;
    RoomStart start(shown.room, shown.room.agents(), room("agent-5", "room-5"));
    EXPECT_EQ(log.count("Receive ChatRoomInfo"), 1);
    EXPECT_EQ(start.agentId(), QStringLiteral("agent-5"));

    struct Seen {
        // How often each log line had appeared when the hook ran, which places the hook between
        // the two.
        int announced;
        int started;
    };
    std::vector<Seen> seen;
    const auto hook = [&] {
        seen.push_back(
            {log.count("startChatSession: agentId=agent-5"), log.count("startChat: agentId=")});
    };
    start.start(hook);
    EXPECT_EQ(shown.room.roomInfo().chat_room_id(), "room-5");
    // Shown again while the chat runs, the room is not asked twice.
    start.start(hook);
    EXPECT_EQ(log.count("startChat: agentId=agent-5"), 1);
    EXPECT_EQ(log.count("会话已启动，跳过重复启动"), 1);
    ASSERT_EQ(seen.size(), 2u);
    // In the first run the start is announced (1) but not yet made (0), so the hook sits between
    // them. In the second the counts are 2 and 1: announced again, hook called again, and the one
    // start is still the first.
    EXPECT_EQ(seen[0].announced, 1);
    EXPECT_EQ(seen[0].started, 0);
    EXPECT_EQ(seen[1].announced, 2);
    EXPECT_EQ(seen[1].started, 1);
}

TEST(ChatPageRoomStart, AReadyRoomIsTakenBeforeTheHookAndOnlyAPageOutsideAHostWindowWarns)
{
    test::ShownRoomPage shown;
    Host host;
    const struct {
        const QWidget* window;
        int warned;
    } cases[] = {{&shown.page, 1}, {&host, 0}};
    for (const auto& [window, warned] : cases) {
        RoomStart start(shown.room, shown.room.agents(), room("agent-6", "", "kept.png"));
        // Captured after `start` is built, so the lines logged by its constructor are not counted.
        testing_support::LogCapture log;
        std::string roomInHook;
        std::string backgroundInHook;
        // The ready room brings an id but no background. Inside the hook the id is already
        // "room-6", while "kept.png" has survived the empty value.
        start.ready(room("agent-6", "room-6"), window, [&] {
            roomInHook = start.info().chat_room_id();
            backgroundInHook = start.info().bg_img();
        });
        EXPECT_EQ(roomInHook, "room-6");
        EXPECT_EQ(backgroundInHook, "kept.png");
        EXPECT_EQ(log.count("initProcessMonitor: host window is not MainWindow"), warned);
        // The adopted background fills only an empty one.
        start.adoptBackground(QStringLiteral("other.png"));
        EXPECT_EQ(start.info().bg_img(), "kept.png");
    }
}

TEST(ChatPageRoomStart, OnlyTheFirstPageOfARunTimesTheStart)
{
    test::ShownRoomPage shown;
    // An earlier test in the same process may already have used up the one report.
    RoomStart::resetStartTiming();
    testing_support::LogCapture log;
    // Without a room id the report is only logged as skipped, which shows that it was made.
    RoomStart first(shown.room, shown.room.agents(), room("agent-7", ""));
    RoomStart second(shown.room, shown.room.agents(), room("agent-8", ""));
    first.reportFirstStart();
    second.reportFirstStart();
    first.reportFirstStart();
    EXPECT_EQ(log.count("skip timing report: agentId=agent-7"), 1);
    // The total of one shows that neither the second page nor the repeated call of the first was
    // reported.
    EXPECT_EQ(log.count("skip timing report"), 1);

    RoomStart::resetStartTiming();
    second.reportFirstStart();
    EXPECT_EQ(log.count("skip timing report: agentId=agent-8"), 1);
}

#include "RoomStartTest.moc"
