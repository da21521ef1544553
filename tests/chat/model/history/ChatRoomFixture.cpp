/*
 * Drives a chat room against the local server for the history and push tests. The constructor
 * signs in, seed() has the server store messages and points the room at them, and loadNewest()
 * pulls a page through the pager into the model. The remaining helpers read that model back by row
 * kind.
 */
#include "ChatRoomFixture.h"

#include "net/UserSession.h"
#include "proto/e_chat.pb.h"
#include "support/server/Wait.h"

#include <QJsonArray>
#include <QJsonObject>

namespace chattest {

using lumiaro::ChatMessageSender;

bool TestRoom::isFromCurrentUser(const nexo::qz::common::MsgInfo& message) const
{
    return QString::fromStdString(message.sender_id()) == UserSession::instance().userId();
}

void TestRoom::removeSystemMessages()
{
    // Walks from the bottom up, since removing a row shifts the ones below it, which have been
    // looked at by then.
    for (int row = m_model.rowCount() - 1; row >= 0; --row)
        if (m_model.messageAt(row).sender == ChatMessageSender::System)
            m_model.removeRowAt(row);
}

void TestRoom::handleSendMessageRsp(const nexo::qz::e_chat_server::SendMessageRsp& response,
                                    int pushType)
{
    streamed.append({pushType, response.req_id()});
}

ChatRoomTest::ChatRoomTest()
{
    EXPECT_TRUE(test::signIn(server).first);
}

ChatRoomTest::~ChatRoomTest()
{
    delete request;
    signOut();
}

QList<qint64> ChatRoomTest::seed(int count)
{
    const QJsonObject answer = server.control(
        "seed_history", {{"user", test::kDemoUser}, {"agent_id", kAgentId}, {"count", count}});
    // The room id is empty until this line or a test sets it.
    room.roomId = answer["chat_room_id"].toString();
    QList<qint64> ids;
    for (const auto id : answer["element_ids"].toArray())
        ids.append(id.toInteger());
    return ids;
}

QList<qint64> ChatRoomTest::messageIds() const
{
    QList<qint64> ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto& message = model.messageAt(row);
        // Dividers and notices are skipped, so the result compares directly with the ids from
        // seed().
        if (message.sender == ChatMessageSender::User || message.sender == ChatMessageSender::Bot)
            ids.append(message.elementMsgId);
    }
    return ids;
}

int ChatRoomTest::dividerCount() const
{
    int count = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        count += model.messageAt(row).sender == ChatMessageSender::TimeDivider;
    return count;
}

QStringList ChatRoomTest::notices() const
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.messageAt(row).sender == ChatMessageSender::System)
            texts.append(QString::fromStdString(model.messageAt(row).text.text()));
    return texts;
}

void ChatRoomTest::loadNewest()
{
    // Without the reset the fetch would go on from the cursor to an older page.
    pager.resetCursor();
    pager.fetchRemoteMessage();
    ASSERT_TRUE(test::waitUntil(
        [&] { return pager.state() != lumiaro::ChatHistoryPager::State::Loading; }));
}

}
