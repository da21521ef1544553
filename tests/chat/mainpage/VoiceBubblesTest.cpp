/*
 * Checks how a room's voice signals reach the bubbles' wave animator, and which events raise a
 * toast. A room signal carries a message id; the animator keeps playing and fetching apart for
 * each id, and its ticking lasts while either goes on. The call state comes from a callback that
 * reads the fixture's flag.
 */
#include "chat/mainpage/VoiceBubbles.h"
#include "chat/bubbles/VoiceWaveAnimator.h"
#include "ui/toast/ToastWidget.h"

#include "support/chat/ShownRoomPage.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <functional>

using lumiaro::chatpage::VoiceBubbles;

namespace {

struct Bubbles : test::ShownRoomPage {
    bool calling = false;
    // The callback reads the flag anew at each call, so a test may set it after construction.
    VoiceBubbles* bubbles = new VoiceBubbles(&page, &room, [this] { return calling; });
};

}

TEST(ChatPageVoiceBubbles, TheRoomsPlayAndFetchOfARepliesVoiceMoveItsTagAndNumberlessOnesDoNot)
{
    Bubbles b;
    lumiaro::VoiceWaveAnimator& waves = b.bubbles->waves();
    emit b.room.voiceBubbleAnimationStarted(7);
    emit b.room.voiceDownloadStarted(8);
    EXPECT_TRUE(waves.isAnimating(7));
    EXPECT_FALSE(waves.isDownloading(7));
    EXPECT_TRUE(waves.isDownloading(8));
    EXPECT_TRUE(waves.isTicking());

    // Ids of zero and below belong to no numbered message and must leave no state behind.
    emit b.room.voiceBubbleAnimationStarted(0);
    emit b.room.voiceDownloadStarted(-3);
    EXPECT_FALSE(waves.isAnimating(0));
    EXPECT_FALSE(waves.isDownloading(-3));

    emit b.room.voiceBubbleAnimationStopped(7);
    EXPECT_FALSE(waves.isAnimating(7));
    // Message 8 is still being fetched, so the ticking must outlast the end of 7's playing.
    EXPECT_TRUE(waves.isTicking());
    emit b.room.voiceDownloadFinished(8);
    EXPECT_FALSE(waves.isDownloading(8));
    EXPECT_FALSE(waves.isTicking());
}

TEST(ChatPageVoiceBubbles, AFailedFetchAndATagClickDuringACallAreToldOverThePage)
{
    const struct {
        bool calling;
        std::function<void(Bubbles&)> act;
        const char* told;
    } cases[] = {
        {false, [](Bubbles& b) { emit b.room.voiceDownloadFailed(7); }, "下载语音失败，请稍后再试"},
        {true, [](Bubbles& b) { b.bubbles->toggle(7); }, "无法播放/暂停音频，请先结束语音通话"},
        {false, [](Bubbles& b) { b.bubbles->toggle(7); }, nullptr},
    };
    for (const auto& [calling, act, told] : cases) {
        Bubbles b;
        b.calling = calling;
        // A toast of an earlier case may still be current, so a new one is recognised by differing
        // from this pointer, and silence by equalling it.
        const QPointer<ToastWidget> before = ToastWidget::current();
        act(b);
        ToastWidget* toast = ToastWidget::current();
        if (!told) {
            EXPECT_EQ(toast, before.data());
            continue;
        }
        ASSERT_TRUE(toast);
        EXPECT_NE(toast, before.data());
        EXPECT_EQ(toast->text(), told);
    }
}
