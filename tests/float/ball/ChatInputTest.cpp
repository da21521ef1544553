/*
 * Checks the ball's chat input: what is sent, how a shown reply shares the field with the user's
 * draft, who counts as speaking, what the placeholder says and where the field sits under the mini
 * menu. Keys and clicks go straight to the widgets, so no real pointer or focus is needed. The
 * ball is the object under test throughout, with signals, its model and the widgets' own state as
 * the results. The cases share one user, so a setting stored by one can be met by another.
 */
#include "audio/volume/CallModeVolumeService.h"
#include "core/config/UserConfig.h"
#include "float/ball/BallSpeaking.h"
#include "float/ball/VyrPopupBall.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "float/menu/PopupMiniMenuBar.h"
#include "game/BuddyPlayStatus.h"
#include "game/detect/GameListManager.h"
#include "support/game/PlaySessionOver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

namespace {

using lumiaro::SpeakingState;

constexpr int kWaitMs = 2000;
constexpr int kCardMargin = 10;

class BallChat : public testing::Test {
protected:
    void SetUp() override
    {
        UserConfig::setUserId(QStringLiteral("chat-user"));
        // Opens the panel through the model, since no pointer hovers over the ball here.
        ball.model()->setButtonPanelVisible(true);
    }
    void TearDown() override { UserConfig::setUserId({}); }

    QTextEdit* input() const { return static_cast<QTextEdit*>(ball.chatInput()); }
    QPushButton* send() const { return static_cast<QPushButton*>(ball.sendButton()); }

    lumiaro::buddy::BuddyPlayStatus play;

    lumiaro::CallModeVolumeService callVolume;
    lumiaro::game::GameListManager games;
    testing_support::PlaySessionOver ballSession{play};
    // Declared after the session it is built with, and so destroyed before it.
    VyrPopupBall ball{ballSession.session()};
};

TEST_F(BallChat, ReturnSendsTheTrimmedTextAndNothingForBlanks)
{
    QSignalSpy texts(&ball, &VyrPopupBall::sendTextClicked);
    QSignalSpy sent(&ball, &VyrPopupBall::sendButtonClicked);
    // Blanks trim to nothing, so the button stays disabled and Return must not get round that by
    // sending an empty text.
    QTest::keyClicks(input(), QStringLiteral("   "));
    EXPECT_FALSE(send()->isEnabled());
    QTest::keyClick(input(), Qt::Key_Return);
    EXPECT_EQ(texts.count(), 0);

    input()->clear();
    QTest::keyClicks(input(), QStringLiteral(" hello there "));
    EXPECT_TRUE(send()->isEnabled());
    QTest::keyClick(input(), Qt::Key_Return);
    ASSERT_EQ(texts.count(), 1);
    EXPECT_EQ(texts.first().first().toString(), "hello there");
    EXPECT_EQ(sent.count(), 1);
    EXPECT_TRUE(input()->toPlainText().isEmpty());
    EXPECT_FALSE(send()->isEnabled());

    // Shift+Return is a new line, not a send.
    QTest::keyClicks(input(), QStringLiteral("a"));
    QTest::keyClick(input(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(texts.count(), 1);
}

TEST_F(BallChat, APasteSendsTheWordsAsCopiedEvenWhenTheyCameAsMarkdown)
{
    QSignalSpy texts(&ball, &VyrPopupBall::sendTextClicked);
    const QString plain = QStringLiteral("**打法** 看 [攻略](https://example.com) ![图](p.png)");
    // The clipboard offers the same words as Markdown, HTML and plain text, and only the plain
    // form may end up in the input. Read as Markdown, the asterisks and brackets would vanish and
    // the last part would become an image.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/markdown"), plain.toUtf8());
    data->setHtml(QStringLiteral("<b>打法</b> <a href=\"https://example.com\">攻略</a>"));
    data->setText(plain);
    // The clipboard takes ownership of the data, so it is neither deleted nor used afterwards.
    QApplication::clipboard()->setMimeData(data);

    QTest::keyClick(input(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(input()->toPlainText(), plain);
    EXPECT_FALSE(input()->document()->toHtml().contains(QStringLiteral("<img")));
    QTest::keyClick(input(), Qt::Key_Return);

    ASSERT_EQ(texts.count(), 1);
    EXPECT_EQ(texts.first().first().toString(), plain);
}

TEST_F(BallChat, ShownReplyKeepsWhatTheUserWasTyping)
{
    QTest::keyClicks(input(), QStringLiteral("half a thought"));
    ball.showChatText(QStringLiteral("the character answers"), 2);
    EXPECT_EQ(input()->toPlainText(), "the character answers");
    EXPECT_FALSE(send()->isEnabled());
    EXPECT_TRUE(ball.model()->botInitiatedDisplay());
    // A second reply arrives while the first is still shown. The draft must not be saved again at
    // this point, or the first reply would take the place of "half a thought".
    ball.showChatText(QStringLiteral("and goes on"), 2);

    // A click into the input ends the display at once and gives the draft back.
    QTest::mouseClick(input()->viewport(), Qt::LeftButton);
    EXPECT_FALSE(ball.model()->botInitiatedDisplay());
    EXPECT_EQ(input()->toPlainText(), "half a thought");
    EXPECT_TRUE(send()->isEnabled());
    EXPECT_TRUE(ball.inputFocusRequested());
}

TEST_F(BallChat, ReplyDuringACallCannotBeEdited)
{
    ball.setCallActive(true);
    EXPECT_FALSE(input()->isEnabled());
    EXPECT_FALSE(send()->isVisibleTo(&ball));
    ball.showChatText(QStringLiteral("spoken reply"), 2);
    // The field now shows the character's words, which must not be changed by typing.
    EXPECT_TRUE(input()->isReadOnly());
    ball.setCallActive(false);
    EXPECT_TRUE(input()->isEnabled());
    // The end of the call takes the reply away, and as there was no draft before it the field is
    // left empty.
    EXPECT_TRUE(input()->toPlainText().isEmpty());
}

TEST_F(BallChat, UserSpeakingAfterTheCharacterWaitsAndNeverOutlivesTheSpeech)
{
    const auto* speaking = ball.findChild<lumiaro::BallSpeaking*>();
    ASSERT_TRUE(speaking);
    // Until the change that waits has come or been called off.
    const auto settled = [&] {
        return QTest::qWaitFor([&] { return !speaking->waiting(); }, kWaitMs);
    };

    // The character's playback restarts within the wait: it keeps speaking.
    ball.setBotSpeaking(true);
    ball.SetSpeakingState(int(SpeakingState::BotSpeaking));
    ball.setBotSpeaking(false);
    // The user's turn is only asked for here and waits, because the character has just stopped.
    // The restart on the next line has to call it off.
    ball.SetSpeakingState(int(SpeakingState::UserSpeaking));
    ball.setBotSpeaking(true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(ball.speakingState(), SpeakingState::BotSpeaking);

    // Without the restart the user's turn comes after the wait.
    ball.setBotSpeaking(false);
    ball.SetSpeakingState(int(SpeakingState::UserSpeaking));
    // Read at once, before any event runs: the character still counts as speaking until the wait
    // is over.
    EXPECT_EQ(ball.speakingState(), SpeakingState::BotSpeaking);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ball.speakingState() == SpeakingState::UserSpeaking; },
                                kWaitMs));

    // The speech ending inside the wait leaves nobody speaking.
    ball.SetSpeakingState(int(SpeakingState::BotSpeaking));
    ball.SetSpeakingState(int(SpeakingState::UserSpeaking));
    ball.SetSpeakingState(int(SpeakingState::Idle));
    // Waits until nothing is pending, so that a late change to the user's turn would still be
    // caught by the check below.
    ASSERT_TRUE(settled());
    EXPECT_EQ(ball.speakingState(), SpeakingState::Idle);
}

TEST_F(BallChat, PlaceholderNamesThePushToTalkKey)
{
    EXPECT_EQ(input()->placeholderText(), QString::fromUtf8("鼠标长按麦克风/快捷键F11开始对话"));
    // An empty sequence means no key. It is both stored and announced to the ball, after which the
    // placeholder drops the part that names the key.
    UserConfig::setShortcut(lumiaro::HotkeyId::PressVoice, QKeySequence());
    ball.onBindingChanged(lumiaro::HotkeyId::PressVoice, QKeySequence());
    EXPECT_EQ(input()->placeholderText(), QString::fromUtf8("鼠标长按麦克风开始对话"));
}

TEST_F(BallChat, PlaceholderInCallModeNamesTheKeyThatEndsTheCall)
{
    FloatMiniMenuViewModel menu;
    ball.setFloatMiniMenuViewModel(&menu, games, callVolume);
    // Kept so that it can be put back at the end, as the binding is stored for the user the cases
    // share.
    const QKeySequence bound = UserConfig::getShortcut(lumiaro::HotkeyId::VoiceCall);
    menu.onDialogModeSelected(lumiaro::DialogMode::kVoiceCall);
    EXPECT_EQ(input()->placeholderText(), QString::fromUtf8("点击话筒/快捷键F10结束通话"));
    UserConfig::setShortcut(lumiaro::HotkeyId::VoiceCall, QKeySequence());
    ball.onBindingChanged(lumiaro::HotkeyId::VoiceCall, QKeySequence());
    EXPECT_EQ(input()->placeholderText(), QString::fromUtf8("点击话筒结束通话"));
    menu.onDialogModeSelected(lumiaro::DialogMode::kKeypressTalk);
    EXPECT_TRUE(input()->placeholderText().startsWith(QString::fromUtf8("鼠标长按麦克风")));
    UserConfig::setShortcut(lumiaro::HotkeyId::VoiceCall, bound);
}

}

TEST_F(BallChat, TheMiniMenuAndItsPlayStripStayAboveTheInputWithTheSendButtonInside)
{
    FloatMiniMenuViewModel menu;
    ball.setFloatMiniMenuViewModel(&menu, games, callVolume);
    PopupMiniMenuBar* bar = ball.embeddedMiniMenu();
    ASSERT_TRUE(bar);
    // Run before, during and after the play strip, because the strip changes the bar's height and
    // the field must stay below the bar each time.
    const auto checkLayout = [&](const char* when) {
        const QRect field = input()->geometry();
        EXPECT_LT(bar->geometry().bottom(), field.top()) << when;
        EXPECT_GE(bar->y(), 0) << when;
        // The input's dark card reaches its margin past the field on every side.
        const QRect card =
            field.marginsAdded(QMargins(kCardMargin, kCardMargin, kCardMargin, kCardMargin));
        EXPECT_TRUE(card.contains(send()->geometry())) << when;
    };
    checkLayout("without a game");

    // Play resources on their way add the play strip under the menu's buttons.
    const int plain = bar->height();
    // Sent from the play status the session is built on, not from the ball. With false as the last
    // argument the strip appears, and with true it goes again and the bar returns to its plain
    // height.
    emit play.resourceDownloadProgress(7, 40, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->height() > plain; }, kWaitMs));
    checkLayout("with the play strip");
    emit play.resourceDownloadProgress(7, 100, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->height() == plain; }, kWaitMs));
    checkLayout("after the download");
}
