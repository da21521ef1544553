/*
 * Checks the two speakers of the docked ball: the character's side, which lies over the docked
 * avatar, and the user's row, which is placed above it in screen coordinates. Nothing exists until
 * build is called, and calls made earlier have no effect. After that, speak gives a side its
 * frames, fit takes away what is no longer needed, and finish starts the hold timers that end the
 * words. The tests set pixmaps and timers to a known state before each call, so that what they see
 * afterwards comes from that call.
 */
#include "float/ball/BallDockedSpeech.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

using lumiaro::BallDockedSpeech;
using lumiaro::SpeakingState;
using lumiaro::SpeechSlot;

constexpr int kUserRole = 1;
constexpr int kBotRole = 2;

QPixmap filled(QColor colour)
{
    QPixmap picture(60, 60);
    picture.fill(colour);
    return picture;
}

// A label without a picture gives an invalid colour, which equals the QColor() that the tables use
// for no frame.
QColor middleOf(const QLabel& label)
{
    const QImage image = label.pixmap().toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// The row's middle is level with the middle of the user's avatar, which ends the scaled lift
// above the docked avatar; halves round towards zero.
TEST(BallDockedSpeech, TheUsersRowSitsItsScaledLiftAboveTheDockedAvatar)
{
    // At scale 1.5 the lift is 8 * 1.5 = 12 and the user's avatar is 75 high, its half 37.5 cut to
    // 37. A row 91 high has the half 45, so its top is 500 - 12 - 37 - 45 = 406.
    const struct {
        double scale;
        int rowHeight;
        QPoint row;
    } cases[] = {
        {1.0, 50, {100, 500 - 8 - 25 - 25}},
        {1.5, 75, {100, 500 - 12 - 37 - 37}},
        {1.5, 91, {100, 500 - 12 - 37 - 45}},
        {2.0, 100, {100, 500 - 16 - 50 - 50}},
    };
    for (const auto& [scale, rowHeight, row] : cases)
        EXPECT_EQ(BallDockedSpeech::userRowAt({100, 500}, rowHeight, scale), row) << scale;
}

class DockedSpeech : public testing::Test {
protected:
    DockedSpeech()
    {
        // The host has to be shown, since a child of a hidden window never counts as visible.
        host.setGeometry(200, 300, 300, 300);
        host.show();
    }

    QWidget host;
    BallDockedSpeech speech{host};
    const QRect avatar{10, 20, 50, 50};
};

TEST_F(DockedSpeech, NothingIsBuiltBeforeFirstUseAndThenBothSpeakersSitByTheAvatar)
{
    EXPECT_FALSE(speech.built());
    EXPECT_EQ(speech.view(SpeechSlot::Lower), nullptr);
    // Placing, hiding and laying out again must all be harmless while there are no views.
    speech.place(SpeechSlot::Upper, avatar, 1.0);
    speech.hideAll();
    EXPECT_FALSE(speech.reshow(1.0));
    EXPECT_FALSE(speech.wordsUp());

    speech.build(1.0);
    ASSERT_TRUE(speech.built());
    speech.place(SpeechSlot::Lower, avatar, 1.0);
    EXPECT_EQ(speech.view(SpeechSlot::Lower)->avatarLabel()->geometry(), avatar);
    QWidget* row = speech.view(SpeechSlot::Upper)->avatarRow();
    QLabel* userAvatar = speech.view(SpeechSlot::Upper)->avatarLabel();
    EXPECT_FALSE(row->isVisible());
    EXPECT_EQ(userAvatar->size(), QSize(50, 50));
    // The row fits what it holds, the user's words beside the avatar included.
    speech.viewModel()->showSlotSpeech(SpeechSlot::Upper, {}, QStringLiteral("question"),
                                       kUserRole);
    // A wrong size is forced on the row first, so the size seen below can only come from place.
    row->resize(10, 10);
    speech.place(SpeechSlot::Upper, avatar, 1.0);
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(row->size(), row->sizeHint());
    EXPECT_GT(row->width(), 50);
    // The row's position is compared with the avatar's corner mapped to the screen, not with a
    // position inside the host.
    EXPECT_EQ(row->pos(),
              BallDockedSpeech::userRowAt(host.mapToGlobal(avatar.topLeft()), row->height(), 1.0));
    // A second build at scale 2 would give a side of 100 if it took effect.
    speech.build(2.0);
    EXPECT_EQ(userAvatar->size(), QSize(50, 50)) << "built once";
    // Each fit gives the user's avatar its side at the scale, shown or not.
    for (const double scale : {2.0, 1.5}) {
        speech.hideAll();
        // Nobody speaks and no words are up, so the row stays hidden, yet its avatar still becomes
        // 100 and then 75 wide.
        speech.fit(SpeakingState::Idle, false, avatar, scale);
        EXPECT_EQ(userAvatar->size(), QSize(50, 50) * scale) << scale;
    }
}

TEST_F(DockedSpeech, LayingTheWordsOutAgainKeepsTheirHoldAndTheEndOfASideIsTold)
{
    speech.build(1.0);
    // Being built is not enough for a new layout: without words up there is nothing to show again.
    EXPECT_FALSE(speech.reshow(1.0));
    speech.viewModel()->showSlotSpeech(SpeechSlot::Lower, {}, QStringLiteral("reply"), kBotRole);
    speech.viewModel()->showSlotSpeech(SpeechSlot::Upper, {}, QStringLiteral("question"),
                                       kUserRole);
    speech.place(SpeechSlot::Upper, avatar, 1.0);
    ASSERT_TRUE(speech.wordsUp());
    QTimer* hold = speech.view(SpeechSlot::Lower)->hideTimer();
    // Stopped first, so that the timer found running below was started by the speaker finishing.
    hold->stop();
    speech.view(SpeechSlot::Lower)->onSpeakerFinished(kBotRole);
    ASSERT_TRUE(hold->isActive());

    // The new scale must not stop the running hold, or the reply would lose the countdown that
    // takes it down.
    EXPECT_TRUE(speech.reshow(1.5));
    EXPECT_TRUE(hold->isActive());
    EXPECT_TRUE(speech.wordsUp());

    QSignalSpy hidden(&speech, &BallDockedSpeech::speechHidden);
    // The hold is not waited out here: the timer fires early.
    hold->start(1);
    // The timer's end hides the reply and is told once; the other side keeps its words and tells
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hidden.count() == 1; }, 1000));
    EXPECT_FALSE(speech.view(SpeechSlot::Lower)->speechLabel()->isVisible());
    EXPECT_TRUE(speech.wordsUp()) << "the user's words are still up";

    speech.hideAll();
    EXPECT_FALSE(speech.wordsUp());
    EXPECT_FALSE(speech.view(SpeechSlot::Upper)->avatarRow()->isVisible());
}

TEST_F(DockedSpeech, EachSideSpeaksWithItsOwnFramesAndTheCharactersDownloadedOnesWin)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("frame.png"));
    // The two sources differ in colour: blue comes from the file on disk, red from the downloaded
    // pictures.
    ASSERT_TRUE(filled(Qt::blue).save(file));
    speech.speak(SpeakingState::BotSpeaking, avatar, 1.0, {filled(Qt::red)}, {file});
    EXPECT_EQ(speech.view(SpeechSlot::Lower), nullptr) << "nothing speaks before it is built";

    speech.build(1.0);
    QLabel* bot = speech.view(SpeechSlot::Lower)->avatarLabel();
    QWidget* row = speech.view(SpeechSlot::Upper)->avatarRow();
    // Downloaded frames win, and an empty list falls back to the file. When the user speaks, the
    // downloaded frames leave the character's label empty and the row shows instead; when nobody
    // speaks, neither side changes.
    const struct {
        SpeakingState speaker;
        QList<QPixmap> downloaded;
        QColor bot;
        bool row;
    } cases[] = {
        {SpeakingState::BotSpeaking, {filled(Qt::red)}, Qt::red, false},
        {SpeakingState::BotSpeaking, {}, Qt::blue, false},
        {SpeakingState::UserSpeaking, {filled(Qt::red)}, QColor(), true},
        {SpeakingState::Idle, {filled(Qt::red)}, QColor(), false},
    };
    for (const auto& [speaker, downloaded, botColour, rowShown] : cases) {
        SCOPED_TRACE(int(speaker));
        speech.hideAll();
        // Cleared because a picture left from the case before would pass for a new one.
        bot->setPixmap(QPixmap());
        speech.speak(speaker, avatar, 1.0, downloaded, {file});
        EXPECT_EQ(middleOf(*bot), botColour);
        EXPECT_EQ(row->isVisible(), rowShown);
        if (botColour.isValid()) {
            EXPECT_EQ(bot->geometry(), avatar);
        }
    }
}

TEST_F(DockedSpeech, ASideKeepsItsFrameOnlyWhileItSpeaksOrItsWordsAreUp)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("frame.png"));
    ASSERT_TRUE(filled(Qt::blue).save(file));
    speech.build(1.0);
    QLabel* bot = speech.view(SpeechSlot::Lower)->avatarLabel();
    QWidget* row = speech.view(SpeechSlot::Upper)->avatarRow();
    // The character's frame goes in the first case alone, with nobody speaking and no words up; it
    // stays even while the user speaks. The row needs the user speaking or the user's own words:
    // in the second case wordsUp is true and the row is still hidden.
    const struct {
        SpeakingState speaker;
        bool wordsUp;
        bool userWordsUp;
        bool botFrame;
        bool row;
    } cases[] = {
        {SpeakingState::Idle, false, false, false, false},
        {SpeakingState::Idle, true, false, true, false},
        {SpeakingState::BotSpeaking, false, false, true, false},
        {SpeakingState::UserSpeaking, false, false, true, true},
        {SpeakingState::Idle, true, true, true, true},
    };
    for (const auto& [speaker, wordsUp, userWordsUp, botFrame, rowShown] : cases) {
        SCOPED_TRACE(testing::Message() << int(speaker) << wordsUp << userWordsUp);
        speech.hideAll();
        // Both sides start with their frames on, so each case shows what fit takes away.
        speech.speak(SpeakingState::BotSpeaking, avatar, 1.0, {}, {file});
        // The user's words sit in the row above the avatar, which shows with them.
        speech.speak(SpeakingState::UserSpeaking, avatar, 1.0, {}, {});
        if (userWordsUp)
            speech.viewModel()->showSlotSpeech(SpeechSlot::Upper, {}, QStringLiteral("question"),
                                               kUserRole);
        speech.fit(speaker, wordsUp, avatar, 1.0);
        EXPECT_EQ(!bot->pixmap().isNull(), botFrame);
        EXPECT_EQ(row->isVisible(), rowShown);
    }
}

TEST_F(DockedSpeech, OnceNobodySpeaksEachSideWithItsWordsUpGetsItsHold)
{
    // Finishing before the views are built must do no harm.
    speech.finish(SpeakingState::Idle);
    speech.build(1.0);
    speech.viewModel()->showSlotSpeech(SpeechSlot::Lower, {}, QStringLiteral("reply"), kBotRole);
    speech.viewModel()->showSlotSpeech(SpeechSlot::Upper, {}, QStringLiteral("question"),
                                       kUserRole);
    QTimer* botHold = speech.view(SpeechSlot::Lower)->hideTimer();
    QTimer* userHold = speech.view(SpeechSlot::Upper)->hideTimer();
    // Both holds are stopped here so that a timer running later was started by finish.
    botHold->stop();
    userHold->stop();

    // The argument is who speaks now, and anyone but Idle holds back both timers, the silent
    // side's included.
    speech.finish(SpeakingState::BotSpeaking);
    EXPECT_FALSE(botHold->isActive()) << "someone still speaks";
    EXPECT_FALSE(userHold->isActive());

    speech.finish(SpeakingState::Idle);
    EXPECT_TRUE(botHold->isActive());
    EXPECT_TRUE(userHold->isActive());
}

}
