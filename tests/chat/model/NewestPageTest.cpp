/*
 * Tests which rows of the current list stay below a freshly loaded newest page. rowsNewerThanPage
 * gets the current rows, the page and the result of settledReplies, which is taken from the list
 * as it stood when the page was asked for. Rows the page already holds must not appear twice, what
 * was said or is still streaming must not be lost, and a reply that had already ended without
 * reaching the page is dropped.
 */
#include "chat/model/history/ChatHistoryPager.h"

#include <gtest/gtest.h>

using lumiaro::ChatHistoryPager;
using lumiaro::ChatMessage;
using lumiaro::ChatMessageSender;

namespace {

ChatMessage message(ChatMessageSender sender, qint64 elementId, qint64 timeMs, const char* text)
{
    ChatMessage row;
    row.sender = sender;
    row.elementMsgId = elementId;
    row.sendTime = timeMs;
    row.text.set_text(text);
    return row;
}

// Works on its own copy, so the row passed in stays unmarked.
ChatMessage streaming(ChatMessage row)
{
    row.streaming = true;
    return row;
}

QStringList textsOf(const QList<ChatMessage>& rows)
{
    QStringList texts;
    for (const ChatMessage& row : rows)
        texts.append(QString::fromStdString(row.text.text()));
    return texts;
}

constexpr auto User = ChatMessageSender::User;
constexpr auto Bot = ChatMessageSender::Bot;
// The time of the newest row on the page; the rows under test are placed before or after it.
constexpr qint64 kPageEnd = 1'000'000;

} // namespace

TEST(NewestPage, WhatWasSaidWhileItLoadedStaysBelowItOnce)
{
    // The stored conversation: the user's "在吗" at the end of the page.
    const QList<ChatMessage> page = {
        message(Bot, 11, kPageEnd - 5000, "早"),
        message(User, 12, kPageEnd, "在吗"),
    };
    // Sent messages have element id 0 here, so they can be matched with the page by sender and
    // text but not by id. Of two equal ones, the stored "在吗" accounts for one and the other stays.
    // Replies have ids: 12 is on the page and goes, 13 is not and stays.
    const struct {
        const char* what;
        QList<ChatMessage> current;
        QStringList kept;
    } cases[] = {
        {"a message sent while the page was on its way",
         {message(User, 0, kPageEnd + 800, "你好")},
         {"你好"}},
        {"the page already holds what was sent, stored a little later",
         {message(User, 0, kPageEnd - 20, "在吗")},
         {}},
        {"the page holds one of two equal messages sent",
         {message(User, 0, kPageEnd - 20, "在吗"), message(User, 0, kPageEnd + 30, "在吗")},
         {"在吗"}},
        {"a reply still streaming, and one the page holds",
         {streaming(message(Bot, 12, kPageEnd, "在吗")),
          streaming(message(Bot, 13, kPageEnd + 900, "我在"))},
         {"我在"}},
        {"a finished reply the page lacks was lost",
         {message(Bot, 14, kPageEnd + 900, "半句")},
         {}},
        {"older rows the page no longer holds were deleted elsewhere",
         {message(Bot, 7, kPageEnd - 90000, "旧的"), message(User, 0, kPageEnd - 80000, "旧话")},
         {}},
        {"notices and dividers are the page's to make again",
         {message(ChatMessageSender::System, 0, kPageEnd + 10, "正在连接..."),
          message(ChatMessageSender::TimeDivider, 0, kPageEnd + 10, "12:00"),
          message(ChatMessageSender::Reminder, 0, kPageEnd + 10, "休息一下")},
         {}},
    };
    // The list did not change while the page travelled.
    for (const auto& [what, current, kept] : cases) {
        // Using `current` for both means that every finished reply counts as having ended before
        // the request.
        EXPECT_EQ(textsOf(ChatHistoryPager::rowsNewerThanPage(
                      current, page, ChatHistoryPager::settledReplies(current))),
                  kept)
            << what;
    }
}

TEST(NewestPage, AReplyThatEndedWhileItLoadedStaysBelowItOnce)
{
    const QList<ChatMessage> page = {
        message(Bot, 11, kPageEnd - 5000, "早"),
        message(Bot, 12, kPageEnd, "在吗"),
    };
    // When the page was asked for, 12 and 13 were streaming, 14 was not there yet and 9 had
    // ended; all have ended since.
    const QList<ChatMessage> asked = {
        message(Bot, 9, kPageEnd + 100, "丢了"),
        streaming(message(Bot, 12, kPageEnd, "在吗")),
        streaming(message(Bot, 13, kPageEnd + 900, "我在")),
    };
    // Reply 9 had ended before the request and is not on the page, so it is dropped. 12 is on the
    // page. 13 was still streaming and 14 had not begun, so the page could not be expected to hold
    // them, and both stay.
    const QList<ChatMessage> now = {
        message(Bot, 9, kPageEnd + 100, "丢了"),
        message(Bot, 12, kPageEnd, "在吗"),
        message(Bot, 13, kPageEnd + 900, "我在"),
        message(Bot, 14, kPageEnd + 1200, "刚到"),
    };
    EXPECT_EQ(textsOf(ChatHistoryPager::rowsNewerThanPage(now, page,
                                                          ChatHistoryPager::settledReplies(asked))),
              (QStringList{"我在", "刚到"}));
}

TEST(NewestPage, AnEmptyListKeepsNothingAndAnEmptyPageKeepsWhatIsLive)
{
    const QList<ChatMessage> sent = {message(User, 0, 5, "你好"),
                                     streaming(message(Bot, 3, 6, "嗨"))};
    // Nothing is copied from the page into the result: it holds rows of the current list alone.
    EXPECT_EQ(textsOf(ChatHistoryPager::rowsNewerThanPage({}, sent, {})), QStringList{});
    EXPECT_EQ(textsOf(ChatHistoryPager::rowsNewerThanPage(sent, {}, {})),
              (QStringList{"你好", "嗨"}));
}
