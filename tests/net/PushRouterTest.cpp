/*
 * Feeds hand-built frames to a router and checks who hears them, which signal is raised and what
 * is logged. A push is wrapped twice, as a PushMsg serialized into the buffer of a Reply, so a
 * test can spoil one layer and leave the other whole. Subscribers added through the fixture write
 * to one shared list, which makes the order between them visible. Log checks search from an offset
 * taken before the frames go in, so earlier text does not count.
 */
#include "net/PushRouter.h"

#include "proto/e_connect.pb.h"
#include "proto/push_common.pb.h"
#include "support/server/LogCapture.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace common = nexo::qz::common;

QByteArray frameOf(int funRet, const std::string& buffer)
{
    nexo::qz::e_connect_server::Reply reply;
    reply.set_fun_ret(funRet);
    reply.set_buffer(buffer);
    return QByteArray::fromStdString(reply.SerializeAsString());
}

// `type` is a plain number cast to the enum, so a test can send a value such as 9 without naming
// an enumerator.
QByteArray pushFrame(int type, const std::string& payload)
{
    common::PushMsg push;
    push.set_msg_type(common::EPushMsgType(type));
    push.mutable_notification_data()->set_msg_buff(payload);
    return frameOf(0, push.SerializeAsString());
}

/// How often `part` occurs in what was logged from `offset` on.
int countIn(const std::string& log, std::size_t offset, const std::string& part)
{
    int count = 0;
    // The search resumes behind each match, so "aa" is found once in "aaa". `part` must not be
    // empty, since its length is the step forward.
    for (std::size_t at = log.find(part, offset); at != std::string::npos;
         at = log.find(part, at + part.size()))
        ++count;
    return count;
}

/// Records who heard which push, as "name:type:payload".
class PushRouterTest : public testing::Test {
protected:
    PushRouterTest() { test::startLogging(); }

    void listen(int type, QObject* context, const QString& name)
    {
        router.subscribe(type, context, [this, name](const common::PushMsg& push) {
            heard.append(QStringLiteral("%1:%2:%3")
                             .arg(name)
                             .arg(int(push.msg_type()))
                             .arg(QString::fromStdString(push.notification_data().msg_buff())));
        });
    }

    PushRouter router;
    QStringList heard;
};

TEST_F(PushRouterTest, EachPushReachesTheSubscribersOfItsTypeInTheOrderTheyCame)
{
    QObject chat, mailbox, tray;
    listen(common::ETT_CHAT_MESSAGE, &chat, "chat");
    listen(common::ETT_RED_DOT, &mailbox, "mailbox");
    listen(common::ETT_RED_DOT, &tray, "tray");
    listen(common::ETT_INTERACTIVE_CHAT_MESSAGE, &chat, "chat");

    router.handleFrame(pushFrame(common::ETT_RED_DOT, "dot"));
    router.handleFrame(pushFrame(common::ETT_CHAT_MESSAGE, "hello"));
    router.handleFrame(pushFrame(common::ETT_INTERACTIVE_CHAT_MESSAGE, "again"));

    // Frames go in as types 6, 1 and 3, and the list follows that order. Within type 6 the order
    // of subscription decides: mailbox before tray.
    EXPECT_EQ(heard, QStringList({"mailbox:6:dot", "tray:6:dot", "chat:1:hello", "chat:3:again"}));
}

TEST_F(PushRouterTest, ASubscriptionEndsWithItsContextEvenDuringARoute)
{
    auto room = std::make_unique<QObject>();
    auto other = std::make_unique<QObject>();
    QObject* otherContext = other.get();
    // The first subscriber takes the second down while the push is on its way.
    router.subscribe(common::ETT_RED_DOT, room.get(),
                     [&](const common::PushMsg&) { other.reset(); });
    // This has to be the second subscription: were it first, it would hear the push before its
    // context is deleted.
    listen(common::ETT_RED_DOT, otherContext, "other");
    router.handleFrame(pushFrame(common::ETT_RED_DOT, "dot"));
    EXPECT_TRUE(heard.isEmpty());

    listen(common::ETT_CHAT_MESSAGE, room.get(), "room");
    room.reset();
    const std::size_t before = test::logText().size();
    router.handleFrame(pushFrame(common::ETT_CHAT_MESSAGE, "late"));
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(countIn(test::logText(), before, "收到非聊天消息类型: 1"), 1)
        << "with its subscribers gone, a type is nobody's";
}

TEST_F(PushRouterTest, APushNobodyTakesAndAFrameWithoutAPushAreOnlyLogged)
{
    QObject chat;
    listen(common::ETT_CHAT_MESSAGE, &chat, "chat");
    QSignalSpy failed(&router, &PushRouter::replyFailed);
    const std::size_t before = test::logText().size();

    router.handleFrame(pushFrame(9, "future"));
    // This one fails at the outer layer. The next has a sound Reply around bytes that are no
    // PushMsg, and the last has a filled buffer but an error code, which alone settles its fate.
    router.handleFrame(QByteArray("\xff\xff\xff\xff", 4));
    router.handleFrame(frameOf(0, "\xff\xff\xff"));
    router.handleFrame(frameOf(-3000015, pushFrame(common::ETT_CHAT_MESSAGE, "x").toStdString()));

    EXPECT_TRUE(heard.isEmpty());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toInt(), -3000015);
    const std::string log = test::logText();
    for (const char* line : {"收到非聊天消息类型: 9", "Reply 反序列化失败", "PushMsg 反序列化失败",
                             "Reply 返回错误: fun_ret=-3000015"})
        EXPECT_EQ(countIn(log, before, line), 1) << line;
}

}
