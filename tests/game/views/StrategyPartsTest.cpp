/*
 * Checks three parts of the strategy window apart from it: the check box for automatic opening,
 * the cover shown on a failure, and the watch that reports on a playing video. Each gets a bare
 * widget or player as its surroundings, and its signals, log lines and state are read after clicks
 * or playback. The watch tags what it tells with a request id, which lets a listener tell an old
 * video from the present one.
 */
#include "game/BuddyPlayStatus.h"
#include "game/PlayMediaUrlService.h"
#include "game/views/StrategyAutoWakeSwitch.h"
#include "game/views/StrategyErrorCover.h"
#include "game/views/StrategyVideoWatch.h"
#include "ui/video/MediaPlaybackController.h"
#include "ui/video/VideoPlayerWidget.h"

#include "support/BuildFolders.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include <QCheckBox>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

using namespace lumiaro;

namespace {

QUrl clip()
{
    return QUrl::fromLocalFile(
        QString::fromStdString((test::buildFolder() / "devserver/media/chat/clip.mp4").string()));
}

}

TEST(StrategyAutoWake, AClickTurnsTheSettingOverWhateverTheBoxShowedAndLogsIt)
{
    testing_support::LogCapture log;
    lumiaro::buddy::BuddyPlayStatus play;
    QWidget bar;
    StrategyAutoWakeSwitch wake(play.media(), &bar);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    EXPECT_TRUE(wake.check()->isChecked());

    // Turned off elsewhere while the box still shows it on: the click turns it on again.
    play.media().setAutoInvoke(false);
    // The click alone would uncheck the box, but the setting decides: it goes from off to on, and
    // the box is then set to match it.
    wake.check()->click();
    EXPECT_TRUE(play.media().autoInvoke());
    EXPECT_TRUE(wake.check()->isChecked());
    EXPECT_EQ(log.count("自动唤起开关（播放窗勾选框）: 1"), 1);

    wake.check()->click();
    EXPECT_FALSE(play.media().autoInvoke());
    EXPECT_FALSE(wake.check()->isChecked());
    EXPECT_EQ(log.count("自动唤起开关（播放窗勾选框）: 0"), 1);
}

TEST(StrategyErrorCover, LiesOverTheAreaAboveItsSiblingsAndOnlyALeftReleaseRetries)
{
    QWidget window;
    window.resize(700, 400);
    StrategyErrorCover cover(&window);
    // A sibling created later lies above the cover, so the cover has to raise itself in showOver
    // to be found on top.
    auto* later = new QWidget(&window);
    later->setGeometry(0, 0, 700, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Children are shown along with their parent unless they were hidden before, so the cover must
    // have hidden itself.
    EXPECT_FALSE(cover.isVisible());

    const QRect area(10, 20, 600, 300);
    cover.showOver(area);
    EXPECT_TRUE(cover.isVisible());
    EXPECT_EQ(cover.geometry(), area);
    EXPECT_EQ(cover.text(), "视频/图片加载失败，点击重试");
    EXPECT_EQ(window.childAt(area.center()), &cover);

    QSignalSpy retried(&cover, &StrategyErrorCover::retryRequested);
    // mouseClick sends a press and a release, so the right button's release is seen and passed
    // over.
    QTest::mouseClick(&cover, Qt::RightButton);
    EXPECT_EQ(retried.count(), 0);
    QTest::mouseClick(&cover, Qt::LeftButton);
    EXPECT_EQ(retried.count(), 1);
}

TEST(StrategyVideoWatch, TellsThePlayAndTheEndForTheLatestRequestAndNothingOnceStopped)
{
    media::VideoPlayerWidget player;
    player.resize(700, 400);
    player.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&player));
    const QMediaPlayer& media = *player.controller()->player();
    // With nothing loaded the player neither takes clicks nor counts as resting after an end.
    EXPECT_FALSE(StrategyVideoWatch::acceptsClicks(media));
    EXPECT_FALSE(StrategyVideoWatch::restsAfterEnd(media));

    StrategyVideoWatch watch;
    QSignalSpy loading(&watch, &StrategyVideoWatch::loadingChanged);
    QSignalSpy playing(&watch, &StrategyVideoWatch::playing);
    QSignalSpy ended(&watch, &StrategyVideoWatch::ended);
    QSignalSpy seeked(&watch, &StrategyVideoWatch::seeked);
    watch.watch(player, 6);
    // Watching again replaces the earlier watch. Were both alive, playing would come twice, once
    // with 6 and once with 7.
    watch.watch(player, 7);
    ASSERT_TRUE(player.playUrl(clip()));
    ASSERT_TRUE(test::waitUntil([&] { return !playing.isEmpty(); }));
    EXPECT_EQ(playing.count(), 1);
    EXPECT_EQ(playing[0][0].toULongLong(), 7u);
    ASSERT_FALSE(loading.isEmpty());
    EXPECT_EQ(loading[0][0].toULongLong(), 7u);
    EXPECT_TRUE(StrategyVideoWatch::acceptsClicks(media));
    EXPECT_FALSE(StrategyVideoWatch::restsAfterEnd(media));

    // The seek is told within the call, so its count can be read without waiting.
    player.controller()->seek(0);
    EXPECT_EQ(seeked.count(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return !ended.isEmpty(); }, std::chrono::seconds(15)));
    EXPECT_EQ(ended[0][0].toULongLong(), 7u);
    EXPECT_TRUE(StrategyVideoWatch::restsAfterEnd(media));

    watch.stop();
    player.controller()->replay();
    // The replay must really be playing before the counts are compared; otherwise a signal still
    // on its way could be missed.
    ASSERT_TRUE(
        test::waitUntil([&] { return media.playbackState() == QMediaPlayer::PlayingState; }));
    player.controller()->seek(0);
    EXPECT_EQ(playing.count(), 1);
    EXPECT_EQ(seeked.count(), 1);
}
