#include "float/ball/BallDockedSpeech.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

using lumiaro::BallDockedSpeech;
using lumiaro::SpeechSlot;

constexpr int kUserRole = 1;
constexpr int kBotRole = 2;

TEST(BallDockedSpeech, TheUsersRowSitsItsScaledLiftAboveTheDockedAvatar)
{
    const struct {
        double scale;
        int rowHeight;
        QPoint row;
    } cases[] = {
        {1.0, 30, {100, 500 - 30 - 6}},
        {1.5, 30, {100, 500 - 30 - 9}},
        {2.0, 44, {100, 500 - 44 - 12}},
    };
    for (const auto& [scale, rowHeight, row] : cases)
        EXPECT_EQ(BallDockedSpeech::userRowAt({100, 500}, rowHeight, scale), row) << scale;
}

class DockedSpeech : public testing::Test {
protected:
    DockedSpeech()
    {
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
    speech.place(SpeechSlot::Upper, avatar, 1.0);
    speech.hideAll();
    EXPECT_FALSE(speech.reshow(1.0));
    EXPECT_FALSE(speech.wordsUp());

    speech.build(1.0);
    ASSERT_TRUE(speech.built());
    speech.place(SpeechSlot::Lower, avatar, 1.0);
    EXPECT_EQ(speech.view(SpeechSlot::Lower)->avatarLabel()->geometry(), avatar);
    QWidget* row = speech.view(SpeechSlot::Upper)->avatarRow();
    EXPECT_FALSE(row->isVisible());
    speech.place(SpeechSlot::Upper, avatar, 1.0);
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(row->pos(), BallDockedSpeech::userRowAt(host.mapToGlobal(avatar.topLeft()),
                                                      row->sizeHint().height(), 1.0));
    speech.build(2.0);
    EXPECT_EQ(speech.view(SpeechSlot::Upper)->avatarLabel()->size(), QSize(24, 24));
}

TEST_F(DockedSpeech, LayingTheWordsOutAgainKeepsTheirHoldAndTheEndOfASideIsTold)
{
    speech.build(1.0);
    EXPECT_FALSE(speech.reshow(1.0));
    speech.viewModel()->showSlotSpeech(SpeechSlot::Lower, {}, QStringLiteral("reply"), kBotRole);
    speech.viewModel()->showSlotSpeech(SpeechSlot::Upper, {}, QStringLiteral("question"),
                                       kUserRole);
    speech.place(SpeechSlot::Upper, avatar, 1.0);
    ASSERT_TRUE(speech.wordsUp());
    QTimer* hold = speech.view(SpeechSlot::Lower)->hideTimer();
    hold->stop();
    speech.view(SpeechSlot::Lower)->onSpeakerFinished(kBotRole);
    ASSERT_TRUE(hold->isActive());

    EXPECT_TRUE(speech.reshow(1.5));
    EXPECT_TRUE(hold->isActive());
    EXPECT_TRUE(speech.wordsUp());

    QSignalSpy hidden(&speech, &BallDockedSpeech::speechHidden);
    // The hold is not waited out here: the timer fires early.
    hold->start(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hidden.count() == 1; }, 1000));
    EXPECT_FALSE(speech.view(SpeechSlot::Lower)->speechLabel()->isVisible());
    EXPECT_TRUE(speech.wordsUp()) << "the user's words are still up";

    speech.hideAll();
    EXPECT_FALSE(speech.wordsUp());
    EXPECT_FALSE(speech.view(SpeechSlot::Upper)->avatarRow()->isVisible());
}

}
