/*
 * Gives the chat room tests a signed-in session against a local server, seeded history and ways to
 * read the message model by kind of sender. The constructor signs in and blocks until the answer
 * is there. After that seed creates messages on the server and notes their room id, loadNewest has
 * the pager fetch from the start, and the lookups read the rows of the model. The destructor logs
 * out and clears the user id from the settings, since both are shared by the whole process.
 */
#include "ChatRoomFixture.h"

#include "core/config/UserConfig.h"
#include "net/session/UserSession.h"
#include "proto/e_chat.pb.h"
#include "support/server/Wait.h"

#include <QJsonArray>
#include <QJsonObject>

namespace chattest {

using lumiaro::ChatMessageSender;

// False means that the time ran out, so callers have to check the result.
bool waitUntil(const std::function<bool()>& done)
{
    return test::waitUntil(done, std::chrono::seconds(20));
}

bool TestRoom::isFromCurrentUser(const nexo::qz::common::MsgInfo& message) const
{
    return QString::fromStdString(message.sender_id()) == UserSession::instance().userId();
}

void TestRoom::removeSystemMessages()
{
    // Goes from the last row up, because removing a row moves the later ones down by one index and
    // a forward loop would skip a row.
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
    UserSession::instance().init([](const auto& give) { give(QStringLiteral("d1")); });
    // Stays empty until the callback runs, which tells a missing answer from a refused sign-in.
    std::optional<bool> signedIn;
    UserSession::instance().authWithCode(nexo::qz::common::AUTH_TYPE_YQ, server.signInCode(), {},
                                         [&](bool ok, int) { signedIn = ok; });
    EXPECT_TRUE(waitUntil([&] { return signedIn.has_value(); }));
    EXPECT_TRUE(signedIn.value_or(false));
    // The session has its user id only after the sign-in, so this has to follow the wait.
    UserConfig::setUserId(UserSession::instance().userId());
}

ChatRoomTest::~ChatRoomTest()
{
    delete request;
    UserSession::instance().logout();
    UserConfig::setUserId({});
}

QList<qint64> ChatRoomTest::seed(int count)
{
    const QJsonObject answer = server.control(
        "seed_history", {{"user", test::kDemoUser}, {"agent_id", kAgentId}, {"count", count}});
    room.roomId = answer["chat_room_id"].toString();
    QList<qint64> ids;
    // toInteger keeps a 64-bit id exact, where reading it as a double would round values above
    // 2^53.
    for (const auto id : answer["element_ids"].toArray())
        ids.append(id.toInteger());
    return ids;
}

// Dividers and system notices are left out, so the result can be compared with the ids from seed.
QList<qint64> ChatRoomTest::messageIds() const
{
    QList<qint64> ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto& message = model.messageAt(row);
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
    pager.resetCursor();
    pager.fetchRemoteMessage();
    // Any state other than Loading ends the wait, a failed fetch included. ASSERT returns from
    // this helper only, so the calling test runs on after a failure.
    ASSERT_TRUE(
        waitUntil([&] { return pager.state() != lumiaro::ChatHistoryPager::State::Loading; }));
}

}
