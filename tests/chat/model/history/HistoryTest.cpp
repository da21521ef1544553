#include "ChatRoomFixture.h"

#include "proto/e_proxy.pb.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include <QDateTime>
#include <QSignalSpy>

#include <set>

namespace {

using lumiaro::ChatHistoryPager;
using lumiaro::ChatMessageSender;
using State = ChatHistoryPager::State;

class History : public chattest::ChatRoomTest {
protected:
    /// Asks for an older page as the list does when it is scrolled to the top.
    void scrollToTop()
    {
        if (pager.state() == State::Loading || pager.state() == State::NoMoreHistory)
            return;
        pager.fetchRemoteMessage();
        ASSERT_TRUE(test::waitUntil([&] { return pager.state() != State::Loading; }));
    }

    int requests() { return int(server.record("GetChatHistory").size()); }
};

TEST_F(History, TwoHundredFiftyMessagesLoadAsThreePagesWithDividersAndNoDuplicates)
{
    const QList<qint64> seeded = seed(250);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    loadNewest();
    EXPECT_EQ(messageIds(), seeded.mid(150));
    // A minute apart: a divider before every fifth message, since each page starts with one.
    EXPECT_EQ(dividerCount(), 20);
    EXPECT_EQ(pager.state(), State::Idle);

    scrollToTop();
    EXPECT_EQ(messageIds(), seeded.mid(50));
    EXPECT_EQ(dividerCount(), 40);
    EXPECT_EQ(model.messageAt(0).sender, ChatMessageSender::TimeDivider);

    scrollToTop();
    EXPECT_EQ(messageIds(), seeded);
    EXPECT_EQ(dividerCount(), 50);
    EXPECT_EQ(inserted.size(), 2);

    // The oldest page said so: the list asks no more, and nothing comes twice.
    EXPECT_EQ(pager.state(), State::NoMoreHistory);
    scrollToTop();
    scrollToTop();
    EXPECT_EQ(requests(), 3);
    const QList<qint64> shown = messageIds();
    EXPECT_EQ(std::set<qint64>(shown.begin(), shown.end()).size(), 250U);

    const auto asked = server.record("GetChatHistory");
    EXPECT_EQ(asked[0].as<nexo::qz::e_proxy::GetChatHistoryReq>().max_time(), 0);
    EXPECT_EQ(asked[0].as<nexo::qz::e_proxy::GetChatHistoryReq>().limit_cnt(), 100);
    EXPECT_GT(asked[2].as<nexo::qz::e_proxy::GetChatHistoryReq>().max_time(), 0);
}

TEST_F(History, APageWithoutACursorIsTheOldestEvenWhenItIsNotEmpty)
{
    // A server that gives no cursor on its only page: asking again would bring it once more.
    const QList<qint64> seeded = seed(30);
    loadNewest();
    EXPECT_EQ(messageIds(), seeded);
    EXPECT_EQ(pager.state(), State::NoMoreHistory);
    EXPECT_EQ(pager.cursor(), 0);
    scrollToTop();
    EXPECT_EQ(requests(), 1);
    EXPECT_EQ(messageIds(), seeded);

    // A reconnection starts over with the newest page, which replaces the rows.
    loadNewest();
    EXPECT_EQ(messageIds(), seeded);
    EXPECT_EQ(requests(), 2);
}

TEST_F(History, NewestPageReplacesTheNoticesButAnEmptyOneLeavesThem)
{
    room.roomId = "room-u1001-lin";
    model.appendSystemMessage("正在连接...");
    loadNewest();
    EXPECT_EQ(notices(), QStringList{"正在连接..."});
    EXPECT_EQ(pager.state(), State::NoMoreHistory);

    seed(3);
    model.appendSystemMessage("正在连接...");
    loadNewest();
    EXPECT_EQ(notices(), QStringList());
    EXPECT_EQ(messageIds().size(), 3);
}

TEST_F(History, FailuresEndTheLoadingAndLeaveTheList)
{
    const QList<qint64> seeded = seed(120);
    loadNewest();
    const QList<qint64> before = messageIds();

    const struct {
        const char* what;
        test::Fault fault;
    } cases[] = {
        {"refused", {.funRet = -1000003, .errMsg = "no"}},
        {"garbage buffer", {.buffer = std::string("\xff\xff\xff", 3)}},
        {"dropped", {.drop = true}},
    };
    for (const auto& [what, fault] : cases) {
        server.fault("GetChatHistory", fault);
        scrollToTop();
        EXPECT_EQ(pager.state(), State::Idle) << what;
        EXPECT_EQ(messageIds(), before) << what;
    }
    scrollToTop();
    EXPECT_EQ(messageIds(), seeded);
}

TEST_F(History, AMessageThatIsNoUtf8IsLeftOutAndTheRestOfItsPageShown)
{
    seed(1);
    // The bad text is put in after serialising, since the message classes refuse to write it.
    constexpr std::string_view kMark = "@@@@";
    nexo::qz::e_proxy::GetChatHistoryRsp page;
    page.set_next_max_time(1);
    for (const qint64 id : {11, 12, 13}) {
        nexo::qz::common::MsgInfo* message = page.add_msg_infos();
        message->set_chat_room_id(room.roomId.toStdString());
        message->set_msg_id(id);
        message->set_msg_time(1'700'000'000'000 + id * 60'000);
        nexo::qz::common::MsgElement* element = message->mutable_msg_detail()->add_msg_elements();
        element->set_msg_type(nexo::qz::common::MSG_TYPE_TEXT);
        element->set_element_msg_id(id);
        element->mutable_text()->set_text(id == 12 ? std::string(kMark) : "fine");
    }
    std::string buffer = page.SerializeAsString();
    buffer.replace(buffer.find(kMark), kMark.size(), "\xff\xfe\xc3\x28");

    server.fault("GetChatHistory", {.buffer = buffer});
    loadNewest();
    EXPECT_EQ(messageIds(), (QList<qint64>{11, 13}));
    EXPECT_EQ(pager.state(), State::Idle);
    EXPECT_EQ(pager.cursor(), 1);
}

TEST_F(History, NothingIsFetchedBeforeTheRoomIsReady)
{
    pager.fetchRemoteMessage();
    EXPECT_EQ(pager.state(), State::Idle);
    EXPECT_TRUE(server.record("GetChatHistory").isEmpty());
}

TEST_F(History, APageOfARoomLeftWhileItTravelledIsDropped)
{
    seed(5);
    server.fault("GetChatHistory", {.hold = true});
    pager.fetchRemoteMessage();
    server.waitFor("GetChatHistory");

    // Another character's room opens before the page arrives.
    testing_support::LogCapture log;
    const QString seededRoom = room.roomId;
    room.roomId = seededRoom + "-next";
    model.appendSystemMessage("正在连接...");
    server.release();
    ASSERT_TRUE(
        test::waitUntil([&] { return log.count("获取聊天历史: 聊天室已切换，丢弃") == 1; }));
    EXPECT_TRUE(messageIds().isEmpty());
    EXPECT_EQ(notices(), QStringList{"正在连接..."});
    EXPECT_EQ(pager.cursor(), 0);
}

TEST_F(History, AnOlderPageThatArrivesAfterTheListStartedOverIsDropped)
{
    const QList<qint64> seeded = seed(250);
    loadNewest();
    scrollToTop();
    ASSERT_EQ(messageIds(), seeded.mid(50));

    // The oldest page is on its way when the connection comes back and the list starts over.
    server.fault("GetChatHistory", {.hold = true});
    pager.fetchRemoteMessage();
    server.waitFor("GetChatHistory", 3);
    testing_support::LogCapture log;
    loadNewest();
    ASSERT_EQ(messageIds(), seeded.mid(150));
    server.release();
    ASSERT_TRUE(test::waitUntil(
        [&] { return log.count("丢弃过期的历史页") == 1 || messageIds().size() != 100; }));
    EXPECT_EQ(messageIds(), seeded.mid(150));
    EXPECT_EQ(pager.state(), State::Idle);

    // Scrolling up brings the rest in turn, with nothing left out.
    scrollToTop();
    scrollToTop();
    EXPECT_EQ(messageIds(), seeded);
    EXPECT_EQ(pager.state(), State::NoMoreHistory);
}

TEST_F(History, AReplyThatEndsWhileTheNewestPageTravelsStaysInTheList)
{
    const QList<qint64> seeded = seed(5);
    loadNewest();
    ASSERT_EQ(messageIds(), seeded);

    // A reply streams as the connection comes back and the newest page is asked for.
    lumiaro::ChatMessage reply;
    reply.sender = ChatMessageSender::Bot;
    reply.elementMsgId = 9'000'000'001;
    reply.sendTime = QDateTime::currentMSecsSinceEpoch() + 1000;
    reply.text.set_text("我在");
    reply.streaming = true;
    model.upsertMessage(reply);
    server.fault("GetChatHistory", {.hold = true});
    pager.resetCursor();
    pager.fetchRemoteMessage();
    server.waitFor("GetChatHistory", 2);

    // It ends before the page, read without it, arrives.
    reply.streaming = false;
    model.upsertMessage(reply);
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return pager.state() != State::Loading; }));
    EXPECT_EQ(messageIds(), seeded + QList<qint64>{reply.elementMsgId});

    // The next newest page lacks it as well: having ended before that page was asked for, it
    // was lost, and the list shows what the server holds.
    loadNewest();
    EXPECT_EQ(messageIds(), seeded);
}

TEST_F(History, ALiveMessageGetsADividerOnlyFiveMinutesAfterTheLastOne)
{
    const QDateTime today(QDate::currentDate(), QTime(10, 0));
    const qint64 ten = today.toMSecsSinceEpoch();
    constexpr qint64 minute = 60 * 1000;
    QList<lumiaro::ChatMessage> rows(3);
    for (int i = 0; i < 3; ++i) {
        rows[i].sender = ChatMessageSender::Bot;
        rows[i].sendTime = ten + 3 * i * minute;
    }
    qint64 lastDivider = 0;
    const auto withDividers = ChatHistoryPager::withTimeDividers(rows, lastDivider);
    QList<qint64> dividerTimes;
    for (const auto& row : withDividers)
        if (row.sender == ChatMessageSender::TimeDivider)
            dividerTimes.append(row.sendTime);
    EXPECT_EQ(dividerTimes, QList<qint64>({ten, ten + 6 * minute}));
    EXPECT_EQ(withDividers.size(), 5);
    EXPECT_EQ(lastDivider, ten + 6 * minute);

    model.resetMessages(withDividers);
    qint64 seededLast = ten + 6 * minute;
    pager.resetDividers();
    pager.insertTimeDividerIfNeeded(seededLast); // the pager's own last divider
    const int rowsBefore = model.rowCount();
    const struct {
        qint64 time;
        bool divider;
    } live[] = {{ten + 9 * minute, false}, {ten + 12 * minute, true}, {0, false}};
    int expected = rowsBefore;
    for (const auto& [time, divider] : live) {
        pager.insertTimeDividerIfNeeded(time);
        expected += divider;
        EXPECT_EQ(model.rowCount(), expected) << time;
    }
    EXPECT_EQ(QString::fromStdString(model.messageAt(model.rowCount() - 1).text.text()), "10:12");
    EXPECT_EQ(pager.lastDividerTime(), ten + 12 * minute);
}

TEST(DividerText, SaysHowFarBackTheDayLies)
{
    // A Saturday, so that four days back is a Tuesday of the same week.
    const QDateTime now(QDate(2026, 3, 14), QTime(12, 0));
    const auto at = [](int year, int month, int day, int hour, int minute) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute)).toMSecsSinceEpoch();
    };
    const struct {
        qint64 time;
        QString text;
    } cases[] = {
        {at(2026, 3, 14, 9, 5), "09:05"},
        {at(2026, 3, 13, 23, 59), "昨天 23:59"},
        {at(2026, 3, 12, 0, 0), "前天 00:00"},
        {at(2026, 3, 10, 8, 30), "星期二 08:30"},
        {at(2026, 3, 8, 8, 30), "星期日 08:30"},
        {at(2026, 3, 7, 8, 30), "3月7日 08:30"},
        {at(2026, 3, 4, 14, 7), "3月4日 14:07"},
        {at(2026, 3, 15, 10, 0), "3月15日 10:00"},
        {at(2025, 12, 31, 9, 5), "2025年12月31日 09:05"},
    };
    for (const auto& [time, text] : cases)
        EXPECT_EQ(lumiaro::formatMessageTime(time, now), text) << text.toStdString();
}

}
