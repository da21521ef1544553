/*
 * Shows the effect on a real panel and reads back which picture its label holds and where it sits.
 * Downloaded frames are red and the frame file is blue, so the colour in the middle of the label
 * tells which source was used. `show()` starts the frames and places the label, `place()` moves it
 * while it is up, and `hide()` also empties its picture.
 */
#include "float/ball/BallSpeakEffectView.h"

#include "float/ball/BallLayout.h"
#include "ui/animation/FrameAnimationController.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

namespace {

using lumiaro::BallLayout;
using lumiaro::BallSpeakEffectView;
using lumiaro::SpeakingState;

QPixmap filled(QColor colour)
{
    QPixmap picture(128, 48);
    picture.fill(colour);
    return picture;
}

QColor middleOf(const QLabel& label)
{
    // The image is measured in its own pixels, so the middle is right at any device pixel ratio.
    // The label must hold a picture.
    const QImage image = label.pixmap().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

class SpeakEffectView : public testing::Test {
protected:
    SpeakEffectView()
    {
        panel.resize(340, 168);
        panel.show();
        filled(Qt::blue).save(file);
    }

    // The order of these members matters: `file` is built from `folder`, and `effect` on `panel`.
    // The folder is deleted with the fixture.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("frame.png"));
    QWidget panel;
    BallSpeakEffectView effect{panel};
    const QRect input{10, 50, 320, 100};
};

TEST_F(SpeakEffectView, TheCharactersDownloadedFramesWinExceptWhileTheUserSpeaks)
{
    const QList<QPixmap> downloaded{filled(Qt::red)};
    const struct {
        SpeakingState speaker;
        QList<QPixmap> downloaded;
        // Red is expected only when there are downloaded frames and the speaker is not the user.
        // The user's row is given the red frame and still shows blue, and the character without
        // downloads falls back to blue.
        QColor shown;
    } cases[] = {
        {SpeakingState::BotSpeaking, downloaded, Qt::red},
        {SpeakingState::Idle, downloaded, Qt::red},
        {SpeakingState::UserSpeaking, downloaded, Qt::blue},
        {SpeakingState::BotSpeaking, {}, Qt::blue},
    };
    for (const auto& [speaker, frames, shown] : cases) {
        SCOPED_TRACE(int(speaker));
        // Each row starts with an empty label, so a picture left by the row before cannot pass for
        // the new one.
        effect.hide();
        effect.show(speaker, frames, {file}, input, 1.0);
        EXPECT_TRUE(effect.label()->isVisible());
        EXPECT_TRUE(effect.frames()->isRunning());
        EXPECT_EQ(middleOf(*effect.label()), shown);
        // Compared in layout units; on a dense screen the raw pixel width may be larger than the
        // limit.
        EXPECT_LE(effect.label()->pixmap().deviceIndependentSize().width(),
                  BallLayout::kEffectWidth);
    }
    effect.hide();
    EXPECT_FALSE(effect.label()->isVisible());
    EXPECT_TRUE(effect.label()->pixmap().isNull());
}

TEST_F(SpeakEffectView, ItSitsInTheInputsCornerAtEachScaleAndIsEmptyWithoutFrames)
{
    for (const double scale : {1.0, 1.5, 2.0}) {
        // Shown again without hiding in between, so a new scale has to move a label that is
        // already up.
        effect.show(SpeakingState::BotSpeaking, {}, {file}, input, scale);
        EXPECT_EQ(effect.label()->geometry(), BallLayout(scale).speakEffect(input)) << scale;
    }
    const QRect moved = input.translated(0, 20);
    effect.place(moved, 1.0);
    EXPECT_EQ(effect.label()->geometry(), BallLayout(1.0).speakEffect(moved));

    effect.hide();
    // A path with no file behind it still leaves the effect up, only without a picture.
    effect.show(SpeakingState::BotSpeaking, {}, {folder.filePath(QStringLiteral("none.png"))},
                input, 1.0);
    EXPECT_TRUE(effect.label()->isVisible());
    EXPECT_TRUE(effect.label()->pixmap().isNull());
}

}
