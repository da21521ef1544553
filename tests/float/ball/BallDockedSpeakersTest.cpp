/*
 * Checks when words said through the docked speakers reach the screen: with the ball minimized and
 * its window shown, and not while either is missing. A call to say looks at both, has the speech
 * views built when they are first needed, and records who speaks in the shared speaking state. The
 * steps build on one another: the views made in the middle step are the ones the last step expects
 * to find hidden.
 */
#include "float/ball/BallDockedSpeakers.h"
#include "float/ball/BallDockedSpeech.h"
#include "float/ball/BallRemotePictures.h"
#include "float/ball/BallSpeakEffect.h"
#include "float/ball/BallSpeaking.h"
#include "float/ball/PopupBallModel.h"
#include "float/menu/PopupMiniBot.h"
#include "ui/animation/FrameAnimationController.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QWidget>

namespace {

using lumiaro::SpeechSlot;

constexpr int kBotRole = 2;

class DockedSpeakers : public testing::Test {
protected:
    DockedSpeakers()
    {
        window.resize(300, 300);
        avatar.setGeometry(0, 100, 60, 60);
    }

    // A slot may have no view before the speech is built, so false means either not built or not
    // visible.
    bool wordsShown(SpeechSlot slot) const
    {
        const lumiaro::PopupMiniBotView* view = speech->view(slot);
        return view && view->speechLabel()->isVisible();
    }

    QWidget window;
    // Declared after its parent window and so destroyed before it; in the other order the window
    // would delete a member as its child.
    QLabel avatar{&window};
    lumiaro::PopupBallModel model;
    lumiaro::BallSpeaking speaking;
    lumiaro::BallSpeakEffect effect;
    lumiaro::BallDockedSpeech* speech = new lumiaro::BallDockedSpeech(window);
    lumiaro::BallRemotePictures pictures;
    lumiaro::FrameAnimationController frames;
    lumiaro::BallDockedSpeakers speakers{{.model = model,
                                          .speaking = speaking,
                                          .effect = effect,
                                          .speech = *speech,
                                          .pictures = pictures,
                                          .frames = frames,
                                          .avatar = avatar,
                                          .window = window},
                                         nullptr};
};

TEST_F(DockedSpeakers, WordsShowBesideTheDockedFormOfAShownBallOnly)
{
    const QString name = QStringLiteral("Mira");
    const QString words = QStringLiteral("the answer");

    model.setMinimized(true);
    speakers.say(name, words, kBotRole, 1.0);
    EXPECT_FALSE(speech->built()) << "a hidden ball shows nothing";

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    speakers.say(name, words, kBotRole, 1.0);
    ASSERT_TRUE(speech->built());
    EXPECT_TRUE(wordsShown(SpeechSlot::Lower));
    EXPECT_EQ(speaking.state(), lumiaro::SpeakingState::BotSpeaking);

    model.setMinimized(false);
    // The views exist by now, so false below means the words were hidden, not that they were never
    // built.
    speakers.say(name, QStringLiteral("more"), kBotRole, 1.0);
    EXPECT_FALSE(wordsShown(SpeechSlot::Lower)) << "the open ball takes both sides' words down";
    EXPECT_FALSE(wordsShown(SpeechSlot::Upper));
}

}
