#include "float/ball/BallChatInput.h"

#include "float/ball/BallDesktopPresence.h"
#include "float/ball/BallLayout.h"
#include "float/ball/PopupBallModel.h"
#include "support/LogCapture.h"
#include "ui/style/FontManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>
#include <functional>
#include <stdexcept>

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

// Return without Shift sends what there is and never reaches the input; Shift+Return is a new
// line.
TEST_F(BallChatInputTest, ReturnPressesTheSendButtonOnlyWhenThereIsSomethingToSend)
{
    QSignalSpy pressed(&send, &QPushButton::clicked);
    const struct {
        QString typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int presses;
        QString left;
    } cases[] = {
        {QStringLiteral("hi"), Qt::Key_Return, Qt::NoModifier, 1, QStringLiteral("hi")},
        {QStringLiteral("hi"), Qt::Key_Enter, Qt::KeypadModifier, 1, QStringLiteral("hi")},
        {QStringLiteral("  "), Qt::Key_Return, Qt::NoModifier, 0, QStringLiteral("  ")},
        {QStringLiteral("hi"), Qt::Key_Return, Qt::ShiftModifier, 0, QStringLiteral("hi\n")},
    };
    for (const auto& [typed, key, modifiers, presses, left] : cases) {
        SCOPED_TRACE(typed.toStdString() + " " + std::to_string(int(modifiers)));
        pressed.clear();
        chat.reset();
        input.setPlainText(typed);
        input.moveCursor(QTextCursor::End);
        chat.onTextChanged();
        QTest::keyClick(&input, key, modifiers);
        EXPECT_EQ(pressed.count(), presses);
        EXPECT_EQ(input.toPlainText(), left);
    }
}

// Return while an input method composes confirms the composition: the words are not sent yet.
TEST_F(BallChatInputTest, ReturnWhileTheInputMethodComposesSendsNothing)
{
    QSignalSpy pressed(&send, &QPushButton::clicked);
    input.setPlainText(QStringLiteral("你好"));
    input.moveCursor(QTextCursor::End);
    chat.onTextChanged();
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(&input, &composing);

    QTest::keyClick(&input, Qt::Key_Return);
    QTest::keyClick(&input, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_EQ(input.toPlainText(), QStringLiteral("你好"));

    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("你"));
    QCoreApplication::sendEvent(&input, &committed);
    QTest::keyClick(&input, Qt::Key_Return);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(input.toPlainText(), QStringLiteral("你好你"));
}

// Once listening, the send button starts off and a click on it sends the trimmed words: the
// receiver of `sending` still finds them in the input, and `sent` follows with the input empty.
TEST_F(BallChatInputTest, TheSendButtonSendsTheWordsOnceAndEmptiesTheInputAfterward)
{
    send.setEnabled(true);
    chat.listen();
    EXPECT_FALSE(send.isEnabled());

    QStringList heard;
    QObject::connect(&chat, &lumiaro::BallChatInput::sending, &chat,
                     [&](const QString& text) { heard << text << input.toPlainText(); });
    QObject::connect(&chat, &lumiaro::BallChatInput::sent, &chat,
                     [&] { heard << QStringLiteral("sent:") + input.toPlainText(); });
    input.setPlainText(QStringLiteral("  see you  "));
    ASSERT_TRUE(send.isEnabled()) << "the words typed turn the button on";
    send.click();
    EXPECT_EQ(heard, QStringList({QStringLiteral("see you"), QStringLiteral("  see you  "),
                                  QStringLiteral("sent:")}));
    EXPECT_FALSE(send.isEnabled());

    heard.clear();
    chat.send();
    input.setPlainText(QStringLiteral("hidden"));
    chat.showText(QStringLiteral("a line"));
    chat.send();
    EXPECT_TRUE(heard.isEmpty()) << "nothing typed, or a shown line holds the input";
}

// A listener that fails fails only the input's handler that told it, which says so.
TEST_F(BallChatInputTest, AHandlerWhoseListenerThrowsLogsItAndGoesNoFurther)
{
    const auto fail = [] { throw std::runtime_error("listener gone"); };
    QObject::connect(&chat, &lumiaro::BallChatInput::sending, &chat, fail);
    QObject::connect(&chat, &lumiaro::BallChatInput::shownLineGone, &chat, fail);
    QObject::connect(&chat, &lumiaro::BallChatInput::focusWanted, &chat, fail);
    const struct {
        const char* failure;
        std::function<void()> handler;
    } cases[] = {
        {"send: 异常",
         [&] {
             input.setPlainText(QStringLiteral("hello"));
             chat.send();
         }},
        {"endShownLine: 异常",
         [&] {
             chat.showText(QStringLiteral("a line"));
             chat.endShownLine();
         }},
        {"eventFilter: 异常",
         [&] {
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4),
                               Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(input.viewport(), &press);
         }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.failure);
        testing_support::LogCapture log;
        EXPECT_NO_THROW(item.handler());
        EXPECT_EQ(log.count(item.failure), 1);
    }
}

// A line shown as text is a document in the input's font, which stays with the input.
TEST_F(BallChatInputTest, ALineShownAsTextKeepsTheInputsFont)
{
    QFont font = input.font();
    font.setPixelSize(21);
    input.setFont(font);
    QTextDocument* document = chat.documentOf(QStringLiteral("a line"));
    EXPECT_EQ(document->parent(), &input);
    EXPECT_EQ(document->defaultFont().pixelSize(), 21);
    EXPECT_EQ(document->toPlainText(), QStringLiteral("a line"));
}

// A click into the input asks for the keyboard and takes a shown line away for the user's words.
TEST_F(BallChatInputTest, AClickIntoTheInputWantsTheKeyboardAndEndsAShownLine)
{
    input.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&input));
    QSignalSpy wanted(&chat, &lumiaro::BallChatInput::focusWanted);
    QSignalSpy gone(&chat, &lumiaro::BallChatInput::shownLineGone);
    input.setPlainText(QStringLiteral("draft"));
    chat.showText(QStringLiteral("a line"));

    QTest::mouseClick(input.viewport(), Qt::LeftButton);
    EXPECT_EQ(wanted.count(), 1);
    EXPECT_EQ(gone.count(), 1);
    EXPECT_FALSE(model.botInitiatedDisplay());
    EXPECT_EQ(input.toPlainText(), QStringLiteral("draft"));

    QTest::mouseClick(input.viewport(), Qt::LeftButton);
    EXPECT_EQ(wanted.count(), 2);
    EXPECT_EQ(gone.count(), 1) << "no line was shown";
}

// During a call the input and the send button are off; after it the input is empty and ready.
TEST_F(BallChatInputTest, ACallTurnsTheInputOffAndItsEndLeavesItEmpty)
{
    input.setPlainText(QStringLiteral("typed"));
    chat.onTextChanged();
    model.setCallActive(true);
    chat.followCall(true, 1.0);
    EXPECT_FALSE(input.isEnabled());
    EXPECT_TRUE(send.isHidden());
    EXPECT_EQ(input.toPlainText(), QStringLiteral("typed"));

    model.setCallActive(false);
    chat.followCall(false, 1.0);
    EXPECT_TRUE(input.isEnabled());
    EXPECT_FALSE(send.isHidden());
    EXPECT_TRUE(input.toPlainText().isEmpty());
    EXPECT_FALSE(send.isEnabled());
}

// The input and the send button take their places, and the input writes in the ball's face at a
// size that grows with the scale.
TEST(BallChatInputLook, TheInputAndTheSendButtonTakeTheirPlacesAtEachScale)
{
    for (const double scale : {1.0, 1.5, 2.0}) {
        QTextEdit input;
        QPushButton send;
        lumiaro::PopupBallModel model;
        lumiaro::BallChatInput chat{&input, &send, &model, nullptr};
        QFont plain(QStringLiteral("Serif"));
        plain.setWeight(QFont::Light);
        input.setFont(plain);
        const lumiaro::BallLayout layout(scale);
        const lumiaro::BallLayout::Chat parts =
            layout.chat(layout.scaled(lumiaro::BallLayout::kPanelHeight), 0);
        chat.layOut(parts.input, parts.send, scale, false);
        // The input grows to three lines at most within its place.
        EXPECT_EQ(input.pos(), parts.input.topLeft()) << scale;
        EXPECT_EQ(input.width(), parts.input.width()) << scale;
        EXPECT_EQ(input.height(), std::min(input.maximumHeight(), parts.input.height())) << scale;
        EXPECT_EQ(send.geometry(), parts.send) << scale;
        EXPECT_EQ(send.iconSize(), parts.send.size()) << scale;
        const QFont face = ::AlibabaPuHuiTi3Family(int(std::lround(14 * scale)));
        EXPECT_EQ(input.font().pixelSize(), face.pixelSize()) << scale;
        EXPECT_EQ(input.font().family(), face.family()) << scale;
        EXPECT_EQ(input.font().weight(), face.weight()) << scale;
        EXPECT_FALSE(input.placeholderText().isEmpty());
    }
}

// A press into the input asks the window for the keyboard focus, which it then takes; a press
// elsewhere asks nothing.
TEST_F(BallChatInputTest, APressIntoTheInputMakesTheWindowTakeTheFocus)
{
    QWidget window;
    auto* presence = new lumiaro::BallDesktopPresence(window);
    chat.askFocusOf(*presence);
    ASSERT_FALSE(presence->focusWanted());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    chat.handleEvent(&press);
    EXPECT_TRUE(presence->focusWanted());
    presence->wantFocus(false);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    chat.handleEvent(&release);
    EXPECT_FALSE(presence->focusWanted());
}

}
