/*
 * Drives the speaker display with real views in one window, in both the open and the docked form.
 * A speaker handed to `take()` becomes the state of the shared `speaking` object, and from there
 * either the open effect or the docked speech shows it, depending on whether the model is
 * minimized. Both forms work on the same model, speaking state, effect state and pictures, so a
 * change made through one is seen by the other. The tests read the outcome from the effect's
 * label, its frame controller and the model.
 */
#include "float/ball/BallShownSpeaker.h"
#include "float/ball/BallDockedSpeakers.h"
#include "float/ball/BallDockedSpeech.h"
#include "float/ball/BallRemotePictures.h"
#include "float/ball/BallSpeakEffect.h"
#include "float/ball/BallSpeakEffectView.h"
#include "float/ball/BallSpeaking.h"
#include "float/ball/ExpandedControlPanelView.h"
#include "float/ball/PopupBallModel.h"
#include "float/ball/PopupBallViewModel.h"
#include "ui/animation/FrameAnimationController.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

namespace {

using lumiaro::SpeakingState;

class ShownSpeaker : public testing::Test {
protected:
    // The panel spans x 100 to 439 and the avatar x 0 to 59, so the two lie side by side inside
    // the 500 by 400 window.
    ShownSpeaker()
    {
        window.resize(500, 400);
        panel->setGeometry(100, 0, 340, 168);
        avatar.setGeometry(0, 100, 60, 60);
    }

    const QLabel& effect() const { return *view->label(); }

    QWidget window;
    lumiaro::ExpandedControlPanelView* panel = new lumiaro::ExpandedControlPanelView(&window);
    // Declared after `window`, so it is destroyed first and takes itself out of its parent; the
    // window then never tries to delete this member.
    QLabel avatar{&window};
    lumiaro::PopupBallViewModel viewModel;
    // Refers into `viewModel`, which therefore has to be declared earlier and live longer.
    lumiaro::PopupBallModel& model = *viewModel.model();
    lumiaro::BallSpeaking speaking;
    lumiaro::BallSpeakEffect effectState;
    lumiaro::BallSpeakEffectView* view = new lumiaro::BallSpeakEffectView(*panel);
    lumiaro::BallDockedSpeech* speech = new lumiaro::BallDockedSpeech(window);
    lumiaro::BallRemotePictures pictures;
    lumiaro::BallDockedSpeakers docked{{.model = model,
                                        .speaking = speaking,
                                        .effect = effectState,
                                        .speech = *speech,
                                        .pictures = pictures,
                                        .frames = *view->frames(),
                                        .avatar = avatar,
                                        .window = window},
                                       nullptr};
    int pointerAsked = 0;
    lumiaro::BallShownSpeaker shown{{.model = model,
                                     .speaking = speaking,
                                     .docked = docked,
                                     .speech = *speech,
                                     .open = {.viewModel = viewModel,
                                              .speaking = speaking,
                                              .effect = effectState,
                                              .view = *view,
                                              .pictures = pictures,
                                              .input = *panel->chatInput()},
                                     .window = window},
                                    {.scale = [] { return 1.0; },
                                     .pointerNear =
                                         [this] {
                                             // Counts the question and answers that the pointer is
                                             // away, so the tests can tell when it was asked
                                             // without depending on the real cursor.
                                             ++pointerAsked;
                                             return false;
                                         }},
                                    nullptr};
};

TEST_F(ShownSpeaker, TheOpenEffectRunsForWhoSpeaksAndGoesWithNobody)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const SpeakingState speakers[] = {SpeakingState::BotSpeaking, SpeakingState::UserSpeaking};
    for (const SpeakingState speaker : speakers) {
        SCOPED_TRACE(int(speaker));
        shown.take(speaker);
        EXPECT_EQ(speaking.state(), speaker);
        EXPECT_FALSE(effect().isHidden());
        EXPECT_TRUE(view->frames()->isRunning());
        EXPECT_TRUE(model.miniChatPanelVisible()) << "the panel is held open";
        EXPECT_EQ(pointerAsked, 0);

        shown.take(SpeakingState::Idle);
        EXPECT_TRUE(effect().isHidden());
        EXPECT_FALSE(view->frames()->isRunning());
        EXPECT_EQ(pointerAsked, 1) << "only the effect's going asks where the pointer is";
        // Back to zero so that the next speaker's round can again expect no question while the
        // effect is up.
        pointerAsked = 0;
    }
}

TEST_F(ShownSpeaker, TheDockedFormHidesTheEffectAndItsFramesStopShowing)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    shown.take(SpeakingState::BotSpeaking);
    // `isVisible()` is true only when the parents are shown too, which is why the window is
    // exposed first.
    ASSERT_TRUE(effect().isVisible());
    ASSERT_FALSE(view->frames()->currentFrame().isNull()) << "the built-in frames are in";

    // The label is emptied and the signal sent by hand with no event loop in between, so only the
    // handler of this very signal can have put a picture back.
    view->label()->clear();
    emit view->frames()->frameChanged();
    EXPECT_FALSE(effect().pixmap().isNull()) << "each new frame shows while the effect does";

    model.setMinimized(true);
    // The character is still the speaker here; the effect hides because of the form, not because
    // anyone went quiet.
    shown.follow();
    EXPECT_TRUE(effect().isHidden());
    EXPECT_TRUE(speech->built()) << "the docked speakers follow instead";
    view->label()->clear();
    emit view->frames()->frameChanged();
    EXPECT_TRUE(effect().pixmap().isNull());
    // Following the effect alone must not bring it back either, as long as the ball is docked.
    shown.followEffect();
    EXPECT_TRUE(effect().isHidden());
}

}
