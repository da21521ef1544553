#include "float/ball/BallChatInput.h"

#include "float/ball/PopupBallModel.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

namespace {

constexpr int kWaitMs = 10000;

class BallChatInputTest : public testing::Test {
protected:
    QTextEdit input;
    QPushButton send;
    lumiaro::PopupBallModel model;
    lumiaro::BallChatInput chat{&input, &send, &model, nullptr};
};

// Only typed words are sent, trimmed; nothing while a line of the room's holds the input.
TEST_F(BallChatInputTest, OnlyTypedWordsAreSentAndTheSendButtonSaysSo)
{
    const struct {
        QString typed;
        bool lineShown;
        QString sendable;
    } cases[] = {
        {QStringLiteral(" hello there "), false, QStringLiteral("hello there")},
        {QStringLiteral("   "), false, QString()},
        {QString(), false, QString()},
        {QStringLiteral("hello"), true, QString()},
    };
    for (const auto& [typed, lineShown, sendable] : cases) {
        chat.reset();
        model.setBotInitiatedDisplay(false);
        input.setPlainText(typed);
        chat.onTextChanged();
        EXPECT_EQ(send.isEnabled(), !typed.trimmed().isEmpty()) << typed.toStdString();
        if (lineShown)
            chat.showText(QStringLiteral("a line"));
        EXPECT_EQ(chat.sendable(), sendable) << typed.toStdString();
    }
    chat.clearAfterSend();
    EXPECT_TRUE(input.toPlainText().isEmpty());
}

// A line shown over the user's words goes after 3 s and gives them back; a second line in the
// meantime keeps the words, not the first line.
TEST_F(BallChatInputTest, AShownLineGivesTheUsersWordsBack)
{
    QSignalSpy gone(&chat, &lumiaro::BallChatInput::shownLineGone);
    input.setPlainText(QStringLiteral("half a thought"));
    chat.showText(QStringLiteral("first line"));
    auto* document = new QTextDocument;
    document->setPlainText(QStringLiteral("second line"));
    chat.showDocument(document);
    EXPECT_EQ(input.document(), document);
    EXPECT_EQ(model.chatText(), QStringLiteral("second line"));
    EXPECT_FALSE(send.isEnabled());
    EXPECT_FALSE(input.isReadOnly());

    ASSERT_TRUE(gone.wait(kWaitMs));
    EXPECT_FALSE(model.botInitiatedDisplay());
    EXPECT_EQ(input.toPlainText(), QStringLiteral("half a thought"));
    EXPECT_TRUE(send.isEnabled());
    chat.endShownLine();
    EXPECT_EQ(gone.count(), 1);
}

// During a call a shown line cannot be edited and leaves the send button alone; the user's wish
// to type takes the line away at once.
TEST_F(BallChatInputTest, DuringACallTheLineIsReadOnlyUntilTheUserWantsToType)
{
    model.setCallActive(true);
    send.setEnabled(true);
    input.setPlainText(QStringLiteral("draft"));
    chat.showText(QStringLiteral("a line"));
    EXPECT_TRUE(input.isReadOnly());
    chat.onTextChanged();
    EXPECT_FALSE(send.isEnabled());

    QSignalSpy gone(&chat, &lumiaro::BallChatInput::shownLineGone);
    chat.backToEditing();
    EXPECT_EQ(gone.count(), 1);
    EXPECT_FALSE(input.isReadOnly());
    EXPECT_EQ(input.toPlainText(), QStringLiteral("draft"));
    EXPECT_FALSE(model.botInitiatedDisplay());
}

}
