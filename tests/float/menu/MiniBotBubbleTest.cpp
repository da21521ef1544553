/*
 * Checks the speech bubbles beside the docked ball on three levels: the cutting of the text, the
 * model, view model and two views wired by hand, and a real ball. Words come with a speaker
 * number, 2 for the character in the lower slot and 1 for the user in the upper one. A bubble goes
 * when its side's hide timer fires, and the end of that side's voice starts this timer. Bubbles
 * and speaking state act on each other, so the order of the calls matters. Tests fire the timer
 * early instead of waiting out the hold.
 */
#include "core/config/UserConfig.h"
#include "float/FullScreenGame.h"
#include "float/ball/VyrPopupBall.h"
#include "float/menu/PopupMiniBot.h"
#include "game/BuddyPlayStatus.h"
#include "support/desktop/DesktopShot.h"
#include "support/game/PlaySessionOver.h"
#include "support/server/Wait.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

namespace {

using lumiaro::MiniSpeechItem;
using lumiaro::PopupMiniBotModel;
using lumiaro::PopupMiniBotView;
using lumiaro::PopupMiniBotViewModel;
using lumiaro::SpeechSlot;

// The letters repeat every 26 characters, so a page cut at a wrong place begins with a different
// letter.
QString points(int n)
{
    QString text;
    for (int i = 0; i < n; ++i)
        text += QChar(u'a' + i % 26);
    return text;
}

TEST(MiniBotText, ShowsTheLastPageOfTheJoinedText)
{
    EXPECT_EQ(lumiaro::miniSpeechDisplayText({}, {}), QString());
    // A name is joined to the words by a full-width colon; without a name, as in the cases below,
    // the words stand alone.
    EXPECT_EQ(lumiaro::miniSpeechDisplayText(QStringLiteral("Ava"), QStringLiteral("hi")),
              QStringLiteral("Ava：hi"));
    // A page holds 112 characters: 250 is two full pages and a rest of 26, and that rest is what
    // shows.
    EXPECT_EQ(lumiaro::miniSpeechDisplayText({}, points(250)), points(250).right(26));
    // An exact multiple ends in a full page, not an empty one: 224 shows its second 112.
    EXPECT_EQ(lumiaro::miniSpeechDisplayText({}, points(224)), points(224).right(112));
    EXPECT_EQ(lumiaro::miniSpeechDisplayText({}, points(112)), points(112));
    // Code points, not UTF-16 units: 113 emoji leave one.
    QString emoji;
    for (int i = 0; i < 113; ++i)
        emoji += QString::fromUtf8("😀");
    EXPECT_EQ(lumiaro::miniSpeechDisplayText({}, emoji), QString::fromUtf8("😀"));
}

// The model, the view model and both views without a ball, so that a test can call each of them
// directly.
class MiniBot : public testing::Test {
protected:
    void SetUp() override
    {
        for (PopupMiniBotView* view : {&lower, &upper}) {
            view->buildSpeechLabel();
            view->bindViewModel(&view_model);
        }
        avatar = new QLabel(&host);
        avatar->setGeometry(0, 0, 40, 40);
        // The lower view is handed an avatar label that belongs to the host, while the upper view
        // builds a row of its own.
        lower.setAvatarLabel(avatar);
        upper.buildAvatarRow();
        host.show();
    }

    // Members are destroyed in reverse order, so the views go before the view model they are bound
    // to and before the host they were given.
    QWidget host;
    QLabel* avatar = nullptr;
    PopupMiniBotModel model;
    PopupMiniBotViewModel view_model{&model, nullptr};
    PopupMiniBotView lower{SpeechSlot::Lower, &host};
    PopupMiniBotView upper{SpeechSlot::Upper, &host};
};

TEST_F(MiniBot, SameItemTwiceNotifiesOnceButShowsTwice)
{
    QSignalSpy items(&model, &PopupMiniBotModel::lowerItemChanged);
    QSignalSpy shows(&view_model, &PopupMiniBotViewModel::requestShowSlot);
    view_model.showSlotSpeech(SpeechSlot::Lower, QStringLiteral("Ava"), QStringLiteral("hello"), 2);
    view_model.showSlotSpeech(SpeechSlot::Lower, QStringLiteral("Ava"), QStringLiteral("hello"), 2);
    // The model stays silent when an equal item is set, but the request to show goes out each
    // time. Saying the same words again therefore still reaches the view.
    EXPECT_EQ(items.count(), 1);
    EXPECT_EQ(shows.count(), 2);
    EXPECT_TRUE(lower.speechLabel()->isVisible());
    EXPECT_EQ(lower.speechLabel()->text(), QStringLiteral("Ava：hello"));
    EXPECT_FALSE(upper.speechLabel()->isVisible());
}

TEST_F(MiniBot, AFinishStartsOnlyItsOwnSidesTimerAndTheTimeoutEmptiesTheItem)
{
    view_model.showSlotSpeech(SpeechSlot::Lower, {}, QStringLiteral("reply"), 2);
    view_model.showSlotSpeech(SpeechSlot::Upper, {}, QStringLiteral("question"), 1);
    // Both timers are stopped so that only the finish below can be what starts one.
    lower.hideTimer()->stop();
    upper.hideTimer()->stop();
    // Both views are told of the same speaker, 2; the lower one owns that number and the upper one
    // must ignore it.
    lower.onSpeakerFinished(2);
    upper.onSpeakerFinished(2);
    EXPECT_TRUE(lower.hideTimer()->isActive());
    // Read before the early start below, which replaces the interval.
    EXPECT_EQ(lower.hideTimer()->interval(), lumiaro::kMiniSpeechHoldMs);
    EXPECT_FALSE(upper.hideTimer()->isActive());

    QSignalSpy hidden(&lower, &PopupMiniBotView::speechHidden);
    QSignalSpy items(&model, &PopupMiniBotModel::lowerItemChanged);
    // The hold is not waited out here: the timer fires early.
    lower.hideTimer()->start(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hidden.count() == 1; }, 1000));
    EXPECT_FALSE(lower.speechLabel()->isVisible());
    // The timeout goes back to the model and empties the item there, for its own side only: the
    // upper item stays valid.
    EXPECT_EQ(model.lowerItem(), MiniSpeechItem());
    EXPECT_EQ(items.count(), 1);
    EXPECT_TRUE(model.upperItem().valid);
}

TEST_F(MiniBot, EmptyTextHidesAndLongTextIsCappedAtFourLines)
{
    lower.showSpeech(QStringLiteral("short"));
    const int one_line = lower.speechLabel()->height();
    // Turning each "e" into a space leaves runs of at most 25 letters, so the text can wrap
    // between words and fill the lines.
    lower.showSpeech(points(4000).replace(QLatin1Char('e'), QLatin1Char(' ')));
    const int capped = lower.speechLabel()->height();
    EXPECT_GT(capped, one_line);
    lower.showSpeech(points(8000).replace(QLatin1Char('e'), QLatin1Char(' ')));
    // Twice the text gives the same height, which shows that the cap was already reached.
    EXPECT_EQ(lower.speechLabel()->height(), capped);
    lower.showSpeech(QString());
    EXPECT_FALSE(lower.speechLabel()->isVisible());
    EXPECT_TRUE(lower.speechText().isEmpty());
}

TEST(MiniBotOnTheBall, AReplyWhileMinimizedShowsBesideTheBall)
{
    UserConfig::setUserId(QStringLiteral("bubble-user"));
    lumiaro::buddy::BuddyPlayStatus play;
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    ball.show();
    // The bubbles belong to the docked form of the ball, so it is docked before any words arrive.
    ball.setMinimizedTransient(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ball));
    ball.showMiniSpeech(QStringLiteral("Mira"), QStringLiteral("the answer"), 2);
    PopupMiniBotView* bot = ball.miniBotView(SpeechSlot::Lower);
    ASSERT_TRUE(bot);
    EXPECT_TRUE(bot->speechLabel()->isVisible());
    EXPECT_EQ(bot->speechLabel()->text(), QString::fromUtf8("Mira：the answer"));
    EXPECT_FALSE(ball.miniBotView(SpeechSlot::Upper)->speechLabel()->isVisible());
    // Beside the docked avatar, not over it.
    const QRect avatar(ball.miniAvatar()->mapToGlobal(QPoint()), ball.miniAvatar()->size());
    // The bubble is a window of its own, so its geometry is in screen coordinates, as is the
    // avatar's rectangle it is compared with.
    EXPECT_GT(bot->speechLabel()->geometry().left(), avatar.right());
    // The screenshot is taken on request only and has no part in the result.
    if (const QString folder = qEnvironmentVariable("LUMIARO_TOUR_OUT"); !folder.isEmpty())
        test::grabDesktop().save(folder + QStringLiteral("/float-mini-bubble.png"));

    // When the voice ends the bubble is given its last 3 s.
    ball.SetSpeakingState(int(lumiaro::SpeakingState::BotSpeaking));
    // Stopped while the character still speaks, so a running timer after the change to Idle can
    // only come from the end of the voice.
    bot->hideTimer()->stop();
    ball.SetSpeakingState(int(lumiaro::SpeakingState::Idle));
    EXPECT_TRUE(bot->hideTimer()->isActive());
    // An empty line takes the side's bubble away at once.
    ball.showMiniSpeech(QStringLiteral("Mira"), QString(), 2);
    EXPECT_FALSE(bot->speechLabel()->isVisible());
    UserConfig::setUserId({});
}

TEST(MiniBotOnTheBall, TheDockedAvatarShowsWhoSpeaksAndNothingOnceBothAreQuiet)
{
    using lumiaro::SpeakingState;
    UserConfig::setUserId(QStringLiteral("speaker-user"));
    lumiaro::buddy::BuddyPlayStatus play;
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    ball.show();
    ball.setMinimizedTransient(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ball));
    const PopupMiniBotView* bot = ball.miniBotView(SpeechSlot::Lower);
    const PopupMiniBotView* user = ball.miniBotView(SpeechSlot::Upper);
    ASSERT_TRUE(bot && user);

    // A speaking state alone is enough for the frame; no words are shown in this test.
    ball.SetSpeakingState(int(SpeakingState::BotSpeaking));
    EXPECT_TRUE(bot->avatarLabel()->isVisible());
    EXPECT_FALSE(bot->avatarLabel()->pixmap().isNull());
    // The frame rings the docked avatar.
    const QRect avatar(ball.miniAvatar()->mapToGlobal(QPoint()), ball.miniAvatar()->size());
    EXPECT_EQ(bot->avatarGlobalRect(), avatar);

    // The state passes through Idle between the speakers, because a direct change from the
    // character to the user may have to wait. The two sides also show quiet differently: the
    // character's label loses its picture, the user's whole row is hidden.
    ball.SetSpeakingState(int(SpeakingState::Idle));
    EXPECT_TRUE(bot->avatarLabel()->pixmap().isNull());
    ball.SetSpeakingState(int(SpeakingState::UserSpeaking));
    EXPECT_TRUE(user->avatarRow()->isVisible());
    ball.SetSpeakingState(int(SpeakingState::Idle));
    EXPECT_FALSE(user->avatarRow()->isVisible());
    UserConfig::setUserId({});
}

TEST(MiniBotOnTheBall, TheBubbleShowsOverAFullScreenGame)
{
    UserConfig::setUserId(QStringLiteral("bubble-over-game"));
    float_tests::FullScreenGame game;
    // The game has to be in front before the ball appears, so that the bubble must come up over a
    // window that already fills the screen.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&game));
    lumiaro::buddy::BuddyPlayStatus play;
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    ball.show();
    ball.setMinimizedTransient(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ball));
    ball.showMiniSpeech(QStringLiteral("林汐"), QStringLiteral("the answer is over here"), 2);
    QLabel* label = ball.miniBotView(SpeechSlot::Lower)->speechLabel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(label));
    const QRect area = label->geometry();
    // Counts the light pixels, with a grey value above 200 of 255, inside the bubble's area. The
    // bubble's coordinates serve directly as pixel positions in the shot of the whole screen.
    const auto whiteIn = [&](const QImage& screen) {
        int white = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                white += qGray(screen.pixel(x, y)) > 200;
        return white;
    };
    // The compositor shows the text over the game in its own time.
    int white = 0;
    EXPECT_TRUE(test::waitUntil([&] {
        white = whiteIn(QGuiApplication::primaryScreen()->grabWindow(0).toImage());
        return white > 20;
    }));
    // Repeats the condition of the wait so that a failure also reports how many light pixels were
    // found last.
    EXPECT_GT(white, 20) << "the text is not above the game";
    UserConfig::setUserId({});
}

}

/// A ball docked at the screen's edge, for the bubbles beside it.
class DockedBall : public testing::Test {
protected:
    void SetUp() override
    {
        UserConfig::setUserId(QStringLiteral("docked-bubbles"));
        ball.show();
        ball.setMinimizedTransient(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ball));
        // The views are asked for once the ball is docked and exposed; a null one ends the test
        // before its body runs.
        bot = ball.miniBotView(SpeechSlot::Lower);
        user = ball.miniBotView(SpeechSlot::Upper);
        ASSERT_TRUE(bot && user);
    }
    void TearDown() override { UserConfig::setUserId({}); }

    /// Where the character's bubble belongs: right of the docked avatar, at the ball's scale.
    int expectedBubbleLeft() const
    {
        // right() of a QRect is its last column, so 1 is added to get past the avatar. The gap of
        // 10 grows with the scale: at 1.5 it is 15.
        return bot->avatarGlobalRect().right() + 1 + int(std::lround(ball.scale() * 10));
    }

    lumiaro::buddy::BuddyPlayStatus play;
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    PopupMiniBotView* bot = nullptr;
    PopupMiniBotView* user = nullptr;
};

TEST_F(DockedBall, TheCharactersWordsMakeItTheSpeakerUntilTheLastBubbleGoes)
{
    // No voice yet: the words alone put the speaking frame on the docked avatar.
    ball.showMiniSpeech(QStringLiteral("Mira"), QStringLiteral("hello there"), 2);
    EXPECT_FALSE(bot->avatarLabel()->pixmap().isNull());
    ball.showMiniSpeech(QStringLiteral("me"), QStringLiteral("hi"), 1);
    // The user's words take over at once here, as the character was the speaker by its words only
    // and no voice was playing.
    EXPECT_TRUE(user->avatarRow()->isVisible());

    // One bubble going leaves the speaker as it is while the other still shows.
    QSignalSpy user_hidden(user, &PopupMiniBotView::speechHidden);
    // Restarting with 1 ms runs the normal timeout without waiting out the hold.
    user->hideTimer()->start(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return user_hidden.count() == 1; }, 1000));
    EXPECT_TRUE(bot->speechLabel()->isVisible());

    // The last one going makes nobody the speaker: no frame is left on the avatar.
    QSignalSpy bot_hidden(bot, &PopupMiniBotView::speechHidden);
    bot->hideTimer()->start(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bot_hidden.count() == 1; }, 1000));
    // With both bubbles gone nothing is left to name a speaker, although no call set the state to
    // Idle.
    EXPECT_TRUE(bot->avatarLabel()->pixmap().isNull());
    EXPECT_FALSE(user->avatarRow()->isVisible());
}

TEST_F(DockedBall, TheUsersWordsEndAChangeStillWaitingAndTheirSideIsGivenItsHold)
{
    ball.SetSpeakingState(int(lumiaro::SpeakingState::BotSpeaking));
    // The change to the user waits for the character's voice to settle ...
    ball.SetSpeakingState(int(lumiaro::SpeakingState::UserSpeaking));
    // ... and the user's recognised words settle it at once.
    ball.showMiniSpeech(QStringLiteral("me"), QStringLiteral("my turn"), 1);
    // Checked without any wait, so it is the words that carry out the pending change.
    EXPECT_TRUE(user->avatarRow()->isVisible());
    EXPECT_TRUE(user->speechLabel()->isVisible());
    user->hideTimer()->stop();
    ball.SetSpeakingState(int(lumiaro::SpeakingState::Idle));
    EXPECT_TRUE(user->hideTimer()->isActive());
    // The user was the speaker when Idle came, so only the user's side gets a hold; the character
    // had no words to time.
    EXPECT_FALSE(bot->hideTimer()->isActive());
}

TEST_F(DockedBall, AChangeOfScaleLaysTheShownBubbleOutAgainBesideTheAvatarAndKeepsItsHold)
{
    ball.showMiniSpeech(QStringLiteral("Mira"), QStringLiteral("the answer"), 2);
    QLabel* label = bot->speechLabel();
    ASSERT_TRUE(label->isVisible());
    ball.SetSpeakingState(int(lumiaro::SpeakingState::BotSpeaking));
    ball.SetSpeakingState(int(lumiaro::SpeakingState::Idle));
    // The hold must be running before the scale changes, or the last check would prove nothing.
    ASSERT_TRUE(bot->hideTimer()->isActive());

    ball.setScale(1.5);
    ball.applyScaleToLayout();
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QString::fromUtf8("Mira：the answer"));
    // The width is 287 at scale 1. At 1.5 that is 430.5, which lround takes away from zero to 431.
    EXPECT_EQ(label->width(), int(std::lround(1.5 * 287)));
    EXPECT_EQ(label->geometry().left(), expectedBubbleLeft());
    // The words still go when their time is up.
    EXPECT_TRUE(bot->hideTimer()->isActive());
}

TEST_F(DockedBall, WordsLeftBehindByOpeningTheBallEndOnlyTheSpeakingTheyShowed)
{
    using lumiaro::SpeakingState;
    // The character's words beside the docked avatar, and the ball opened before they went.
    ball.showMiniSpeech(QStringLiteral("Mira"), QStringLiteral("see you in game"), 2);
    ball.setMinimizedTransient(false);
    // Opening the ball does not end the speaking that the words began; it goes on in the open
    // ball, with the chat panel showing.
    ASSERT_EQ(ball.speakingState(), SpeakingState::BotSpeaking);
    ASSERT_TRUE(ball.model()->miniChatPanelVisible());

    // Their time runs out in the open ball: its speaking effect goes with them.
    bot->onTimerTimeout();
    // The timeout was called directly. No voice was reported, so the speaking rested on the words
    // alone and ends with them.
    EXPECT_EQ(ball.speakingState(), SpeakingState::Idle);
    EXPECT_FALSE(ball.model()->miniChatPanelVisible());

    // The character's voice heard in the open ball is not ended by docked words still timed.
    ball.setMinimizedTransient(true);
    ball.showMiniSpeech(QStringLiteral("Mira"), QStringLiteral("one more round"), 2);
    ball.setMinimizedTransient(false);
    // This is the difference from the first half: a voice is now reported, so the state no longer
    // hangs on the docked words.
    ball.setBotSpeaking(true);
    ball.SetSpeakingState(int(SpeakingState::BotSpeaking));
    bot->onTimerTimeout();
    // The same timeout as before now leaves the state and the panel alone, since the voice is
    // still going.
    EXPECT_EQ(ball.speakingState(), SpeakingState::BotSpeaking);
    EXPECT_TRUE(ball.model()->miniChatPanelVisible());
}

TEST_F(MiniBot, ARunWithoutSpacesWrapsWithinTheBubble)
{
    // What a player types to cheer: one run without a place to break it.
    const QString cheer = QStringLiteral("我：") + QString(60, QLatin1Char('6'));
    lower.showSpeech(cheer);
    const QLabel* label = lower.speechLabel();
    // The label may hold zero-width spaces (U+200B) as added places to break a line. Without them
    // the text must be exactly what was typed.
    EXPECT_EQ(QString(label->text()).remove(QChar(0x200B)), cheer);
    const int width = label->contentsRect().width();
    // The text is laid out again with the label's own font and inner width, since a QLabel does
    // not tell where its lines end.
    QTextLayout layout(label->text(), label->font());
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A run that could not be broken would be wider than the line it was given.
        EXPECT_LE(line.naturalTextWidth(), width) << lines;
        ++lines;
    }
    layout.endLayout();
    // More than one line shows that the run really was wrapped; a text that fits on one line would
    // pass the width check without testing it.
    EXPECT_GT(lines, 1);
}

TEST_F(MiniBot, WordsThatWrapByThemselvesKeepTheirOwnBreaks)
{
    // Chinese runs without spaces but breaks between its characters: no line may begin with a
    // comma, and a number or a Latin word inside it stays whole, wherever the line ends fall.
    const QString comma = QStringLiteral("，");
    // Each step moves the comma, the number and the Latin word along by one more character, so
    // that they meet the line ends at many different places.
    for (int lead = 1; lead <= 40; ++lead) {
        const QString text = QStringLiteral("我：") + QString(lead, QChar(u'好')) + comma
                             + QStringLiteral("2027年") + QString(lead, QChar(u'好'))
                             + QStringLiteral("Minecraft") + QString(30, QChar(u'好'));
        lower.showSpeech(text);
        const QLabel* label = lower.speechLabel();
        // An added zero-width space would allow a break before the comma or inside the number or
        // the word, so this text must get none.
        EXPECT_FALSE(label->text().contains(QChar(0x200B))) << lead;
        QTextLayout layout(label->text(), label->font());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(label->contentsRect().width());
            // Takes the text from where the line starts; a comma there would mean that the line
            // was broken right before it.
            EXPECT_FALSE(
                label->text().mid(line.textStart()).remove(QChar(0x200B)).startsWith(comma))
                << lead;
        }
        layout.endLayout();
    }
}
