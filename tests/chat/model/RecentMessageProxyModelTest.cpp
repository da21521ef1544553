#include "chat/model/RecentMessageProxyModel.h"
#include "chat/model/MessageBuilders.h"
#include "chat/model/MessageListModel.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

using lumiaro::ChatMessage;
using lumiaro::ChatMessageSender;
using lumiaro::MessageListModel;
using lumiaro::RecentMessageProxyModel;

namespace {

/// One letter per row: d divider, u user text, b bot text, e bot row without text, s notice,
/// i bot image. Element ids count from 1 so rows can be found again.
QList<ChatMessage> rowsOf(const std::string& letters)
{
    QList<ChatMessage> rows;
    qint64 id = 0;
    for (char letter : letters) {
        ++id;
        ChatMessage message;
        message.elementMsgId = id;
        switch (letter) {
        case 'd':
            message = lumiaro::buildTimeDividerMessage("10:00", id);
            break;
        case 'u':
            message.sender = ChatMessageSender::User;
            message.text.set_text("hi");
            break;
        case 'b':
            message.sender = ChatMessageSender::Bot;
            message.text.set_text("yo");
            break;
        case 'e':
            message.sender = ChatMessageSender::Bot;
            break;
        case 'i':
            message.sender = ChatMessageSender::Bot;
            message.msgType = 3;
            break;
        case 's':
            message.sender = ChatMessageSender::System;
            message.elementMsgId = 0;
            break;
        }
        rows.append(message);
    }
    return rows;
}

/// The letters of the source rows the proxy shows, in order.
std::string shown(const RecentMessageProxyModel& proxy, const std::string& letters)
{
    std::string out;
    for (int row = 0; row < proxy.rowCount(); ++row)
        out += letters.at(std::size_t(proxy.mapToSource(proxy.index(row, 0)).row()));
    return out;
}

void settle()
{
    QCoreApplication::sendPostedEvents();
}

} // namespace

TEST(RecentMessageProxyModel, ShowsWhatDrawsAndTheDividersAboveIt)
{
    const struct {
        std::string rows, shown;
    } cases[] = {
        {"dude", "du"}, // a divider over an empty bot row only is dropped
        {"ddb", "ddb"}, // consecutive dividers above a visible message are all kept
        {"bd", "b"}, // a divider at the end is dropped
        {"dsde", "ds"}, // notices draw whatever their text
        {"die", "di"}, // a row that is not text draws without text
        {"deedb", "db"}, // only the dividers directly above a visible message count
        {"", ""},
    };
    for (const auto& [rows, expected] : cases) {
        MessageListModel model;
        model.resetMessages(rowsOf(rows));
        RecentMessageProxyModel proxy;
        proxy.setSourceModel(&model);
        settle();
        EXPECT_EQ(shown(proxy, rows), expected) << rows;
    }
}

TEST(RecentMessageProxyModel, FollowsAppendsPrependsAndRemovalsLikeAFreshProxy)
{
    // After each change, the incremental proxy shows what a proxy built from scratch shows.
    MessageListModel model;
    RecentMessageProxyModel proxy;
    proxy.setSourceModel(&model);
    std::string letters;
    const auto expectFresh = [&](const char* step) {
        settle();
        MessageListModel copy;
        copy.resetMessages([&] {
            QList<ChatMessage> all;
            for (int row = 0; row < model.rowCount(); ++row)
                all.append(model.messageAt(row));
            return all;
        }());
        RecentMessageProxyModel fresh;
        fresh.setSourceModel(&copy);
        settle();
        ASSERT_EQ(proxy.rowCount(), fresh.rowCount()) << step;
        for (int row = 0; row < proxy.rowCount(); ++row)
            EXPECT_EQ(proxy.mapToSource(proxy.index(row, 0)).row(),
                      fresh.mapToSource(fresh.index(row, 0)).row())
                << step;
    };

    for (const ChatMessage& message : rowsOf("dudb"))
        model.upsertMessage(message);
    expectFresh("appended one by one");
    EXPECT_EQ(proxy.rowCount(), 4);

    QList<ChatMessage> older = rowsOf("deddu");
    for (ChatMessage& message : older)
        message.elementMsgId += 100;
    model.prependMessages(older);
    expectFresh("older page in front");

    model.upsertMessage(rowsOf("d").front());
    expectFresh("a divider at the end");
    model.removeByElementIds({104, 105, 2, 4});
    expectFresh("messages removed");
    const int notice = model.rowCount();
    model.appendSystemMessage("未连接，无法发送消息");
    model.removeRowAt(notice);
    expectFresh("a notice added and taken away");
}

TEST(RecentMessageProxyModel, ARowThatGainsTextInPlaceAppearsWithItsDivider)
{
    MessageListModel model;
    model.resetMessages(rowsOf("dude"));
    RecentMessageProxyModel proxy;
    proxy.setSourceModel(&model);
    settle();
    QSignalSpy changed(&proxy, &RecentMessageProxyModel::visibleMessagesChanged);

    ChatMessage grown = model.messageAt(3);
    grown.text.set_text("now with text");
    model.upsertMessage(grown);
    settle();

    EXPECT_EQ(shown(proxy, "dude"), "dude");
    EXPECT_EQ(changed.size(), 1);

    grown.text.clear_text();
    model.upsertMessage(grown);
    settle();
    EXPECT_EQ(shown(proxy, "dude"), "du");
}

TEST(RecentMessageProxyModel, StreamedTextIntoAVisibleRowSignalsNothing)
{
    MessageListModel model;
    model.resetMessages(rowsOf("dub"));
    RecentMessageProxyModel proxy;
    proxy.setSourceModel(&model);
    settle();
    QSignalSpy changed(&proxy, &RecentMessageProxyModel::visibleMessagesChanged);
    QSignalSpy proxyChanged(&proxy, &RecentMessageProxyModel::dataChanged);

    ChatMessage grown = model.messageAt(2);
    grown.text.set_text("yo, and more");
    model.upsertMessage(grown);
    settle();

    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(proxyChanged.size(), 1);
    EXPECT_EQ(proxy.rowCount(), 3);
}

TEST(RecentMessageProxyModel, ManyAppendsInOneTurnRefreshOnce)
{
    MessageListModel model;
    RecentMessageProxyModel proxy;
    proxy.setSourceModel(&model);
    settle();
    QSignalSpy changed(&proxy, &RecentMessageProxyModel::visibleMessagesChanged);
    for (const ChatMessage& message : rowsOf("bbbbbbbbbb"))
        model.upsertMessage(message);
    EXPECT_EQ(proxy.rowCount(), 10); // rows are there before the refresh runs
    settle();
    EXPECT_EQ(changed.size(), 1);
}

TEST(RecentMessageProxyModel, AReplacedSourceIsNoLongerFollowed)
{
    MessageListModel first;
    MessageListModel second;
    RecentMessageProxyModel proxy;
    proxy.setSourceModel(&first);
    proxy.setSourceModel(&second);
    settle();
    QSignalSpy changed(&proxy, &RecentMessageProxyModel::visibleMessagesChanged);
    first.upsertMessage(rowsOf("b").front());
    settle();
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(proxy.rowCount(), 0);

    proxy.setSourceModel(nullptr);
    settle();
    EXPECT_EQ(proxy.rowCount(), 0);
}

TEST(RecentMessageProxyModel, ReadsOtherModelsThroughTheMessageRole)
{
    QStandardItemModel items;
    for (const ChatMessage& message : rowsOf("dbe")) {
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue(message), lumiaro::ChatMessageRole);
        items.appendRow(item);
    }
    items.appendRow(new QStandardItem("no message here"));
    RecentMessageProxyModel proxy;
    proxy.setSourceModel(&items);
    settle();
    EXPECT_EQ(shown(proxy, "dbex"), "db");
}
