/*
 * Tests the send logic without a window or a server, using two recording fakes: `Draft` for the
 * input and `Room` for the chat room. `Sending` joins them to a controller, and its `send` passes
 * the draft's text and the waiting pictures as the page would. The tests then check what reached
 * the room, what was left in the draft, and the state of the button and the offline notice. They
 * also count how often the connection was asked, because one send has to rely on a single answer.
 */
#include "chat/mainpage/SendController.h"

#include <gtest/gtest.h>

#include <functional>

using lumiaro::ChatMessage;
using lumiaro::ChatMessageSender;
using lumiaro::chatpage::SendController;
using lumiaro::chatpage::SendDraft;
using lumiaro::chatpage::SendTarget;

namespace {

struct Draft : SendDraft {
    QString draftText() const override { return text; }
    // Empties the text before calling `textChanged`, so a listener already sees the cleared draft.
    // The callback can lead back into the controller while its `send` is still running.
    void clearDraft() override
    {
        text.clear();
        ++clears;
        if (textChanged)
            textChanged(text);
    }
    // Neither counted nor announced, so `clears` tells a full clearing of the draft from one of
    // the text alone.
    void clearText() override { text.clear(); }
    void setSendEnabled(bool enabled) override { sendEnabled = enabled; }
    void showOffline(bool shown) override { offline = shown; }

    QString text;
    /// The input's change of text, as the page hears it.
    std::function<void(const QString&)> textChanged;
    int clears = 0;
    // Starts out enabled, so a test that expects false also proves that the controller has set it.
    bool sendEnabled = true;
    bool offline = false;
};

struct Room : SendTarget {
    bool isConnected() const override
    {
        ++connectionAsks;
        return connected;
    }
    QStringList pendingImageUrls() const override { return pending; }
    // Records the attempt even when `up` is false, which makes a send while offline visible to the
    // tests.
    void sendMessage(const QList<ChatMessage>& elements, bool up) override
    {
        sent.append(elements);
        sentConnected.append(up);
    }
    void clearPendingImages() override { pending.clear(); }

    bool connected = true;
    // Mutable because `isConnected` is const but has to count its calls.
    mutable int connectionAsks = 0;
    QStringList pending;
    QList<QList<ChatMessage>> sent;
    /// What each send told the room of the connection.
    QList<bool> sentConnected;
};

struct Sending {
    Draft draft;
    Room room;
    SendController controller{&draft, &room, nullptr};

    /// Presses send: the input hands over its text, the page the pictures waiting.
    bool send() { return controller.send({draft.text, room.pending}); }
};

}

TEST(ChatSending, TheSendButtonFollowsTheConnectionAndTheDraft)
{
    // A draft counts as sendable with text other than blanks or with a picture alone; without a
    // connection neither enables the button.
    const struct {
        bool connected;
        const char* text;
        QStringList pending;
        bool enabled;
    } cases[] = {
        {true, "你好", {}, true},
        {true, "   ", {}, false},
        {true, "", {"https://pic/1.png"}, true},
        {false, "你好", {}, false},
        {false, "", {"https://pic/1.png"}, false},
    };
    for (const auto& c : cases) {
        Sending s;
        s.room.connected = c.connected;
        s.room.pending = c.pending;
        s.draft.text = QString::fromUtf8(c.text);
        s.controller.updateSendButtonState();
        EXPECT_EQ(s.draft.sendEnabled, c.enabled) << c.text << " connected=" << c.connected;
        EXPECT_EQ(s.draft.offline, !c.connected) << c.text;
    }

    // The connection coming back is a change the button sees.
    Sending s;
    s.draft.text = "在吗";
    s.room.connected = false;
    s.controller.updateSendButtonState();
    EXPECT_FALSE(s.draft.sendEnabled);
    s.room.connected = true;
    s.controller.updateSendButtonState();
    EXPECT_TRUE(s.draft.sendEnabled);
    EXPECT_FALSE(s.draft.offline);
}

TEST(ChatSending, EnterWhileOfflineKeepsTheDraftAndThePicturesAndTellsTheRoom)
{
    Sending s;
    s.room.connected = false;
    s.draft.text = "等会儿一起打游戏吗";
    s.room.pending = {"https://pic/1.png"};

    // The result is false although the room was called: it tells whether the message went out, not
    // whether it was attempted.
    EXPECT_FALSE(s.send());
    EXPECT_EQ(s.room.connectionAsks, 1) << "one send asks for the connection once";
    EXPECT_EQ(s.draft.text, "等会儿一起打游戏吗");
    EXPECT_EQ(s.draft.clears, 0);
    EXPECT_EQ(s.room.pending.size(), 1);
    // The room hears of the attempt, drops it and shows its offline notice.
    EXPECT_EQ(s.room.sent.size(), 1);
    EXPECT_TRUE(s.draft.offline);

    s.room.connected = true;
    s.room.connectionAsks = 0;
    EXPECT_TRUE(s.send());
    EXPECT_EQ(s.room.connectionAsks, 1);
    ASSERT_EQ(s.room.sent.size(), 2);
    // The kept draft goes out whole on the second try: one element for the text and one for the
    // picture.
    EXPECT_EQ(s.room.sent[1].size(), 2);
    EXPECT_TRUE(s.draft.text.isEmpty());
    EXPECT_FALSE(s.draft.offline);
}

TEST(ChatSending, TextIsTrimmedAndPicturesFollowItInTheirOrder)
{
    Sending s;
    s.draft.text = "  你好 ";
    // The empty address is dropped, so three entries give two pictures and, with the text, three
    // elements.
    s.room.pending = {"https://pic/a.png", "", "https://pic/b.png"};

    ASSERT_TRUE(s.send());
    ASSERT_EQ(s.room.sent.size(), 1);
    const QList<ChatMessage>& elements = s.room.sent[0];
    ASSERT_EQ(elements.size(), 3);
    EXPECT_EQ(elements[0].msgType, 1);
    EXPECT_EQ(elements[0].text.text(), "你好");
    EXPECT_EQ(elements[1].msgType, 3);
    EXPECT_EQ(elements[1].image.image_url(), "https://pic/a.png");
    EXPECT_EQ(elements[2].image.image_url(), "https://pic/b.png");
    for (const ChatMessage& element : elements) {
        EXPECT_EQ(element.sender, ChatMessageSender::User);
        EXPECT_EQ(element.inputSource, SendController::kSendSourceChatPage);
        EXPECT_GT(element.sendTime, 0);
    }
    // A picture leaves marked as still being audited.
    EXPECT_EQ(elements[1].image.audit_status(), nexo::qz::common::AUDIT_STATUS_AUDITING);
    EXPECT_TRUE(s.room.pending.isEmpty());
    EXPECT_EQ(s.draft.clears, 1);
    EXPECT_FALSE(s.draft.sendEnabled);
}

TEST(ChatSending, BlanksAloneSendNothingAndAreCleared)
{
    Sending s;
    s.draft.text = " \n\t ";
    EXPECT_FALSE(s.send());
    EXPECT_TRUE(s.room.sent.isEmpty());
    EXPECT_TRUE(s.draft.text.isEmpty());
    EXPECT_EQ(s.draft.clears, 0) << "no picture thumbnail is touched";
}

TEST(ChatSending, OneSendGoesByOneAnswerOfTheConnectionAndTheButtonByTheTextItIsTold)
{
    for (const bool connected : {true, false}) {
        Sending s;
        // Wired as an input would be: clearing the draft during a send makes the controller update
        // the button in the middle of it.
        s.draft.textChanged = [&s](const QString& text) {
            s.controller.updateSendButtonState(text);
        };
        s.room.connected = connected;
        s.draft.text = "在吗";
        s.room.pending = {"https://pic/1.png"};
        EXPECT_EQ(s.send(), connected);
        // Still one when the draft is cleared and the button updated within the send: that update
        // uses the answer the send already has.
        EXPECT_EQ(s.room.connectionAsks, 1) << "connected=" << connected;
        EXPECT_EQ(s.room.sentConnected, QList<bool>{connected});
        EXPECT_EQ(s.draft.clears, connected ? 1 : 0);
        // Disabled in both runs for different reasons: after a successful send nothing is left to
        // send, and offline the kept draft cannot go.
        EXPECT_FALSE(s.draft.sendEnabled);
        EXPECT_EQ(s.draft.offline, !connected);
    }

    // Between sends the button asks, and reads the text it is handed rather than the draft's.
    Sending s;
    s.draft.text = "";
    s.controller.updateSendButtonState(QStringLiteral(" 你好 "));
    EXPECT_TRUE(s.draft.sendEnabled);
    s.draft.text = "你好";
    s.controller.updateSendButtonState(QStringLiteral("  "));
    EXPECT_FALSE(s.draft.sendEnabled);
    // Two updates outside a send ask twice; an answer is not kept from one to the next.
    EXPECT_EQ(s.room.connectionAsks, 2);
}
