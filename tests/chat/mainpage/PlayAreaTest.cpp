#include "chat/mainpage/play/GamePlayAreaView.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlayMediaUrlService.h"

#include "support/LogCapture.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumiaro;
using lumiaro::buddy::BuddyPlayStatus;

namespace {

/// The view as the games card holds it: 400 × 76 at scale 1 with a band of 40 and 40.
class PlayArea : public testing::Test {
protected:
    PlayArea()
    {
        view.setScaleOverride(1.0);
        view.setAlignBand(40, 40);
        view.setGeometry(0, 0, 400, 76);
        view.relayout();
        host.resize(600, 200);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    ~PlayArea() override { BuddyPlayStatus::instance().StopPlaying(); }

    QWidget host;
    GamePlayAreaView view{&host};
};

}

TEST_F(PlayArea, IdleShowsOnlyTheStartButtonAndTheHint)
{
    EXPECT_EQ(view.state(), PlayAreaState::Idle);
    EXPECT_TRUE(view.pillRect().isNull());
    EXPECT_EQ(view.stateButton()->geometry(), QRect(277, 35, 83, 30));
    EXPECT_FALSE(view.countdown()->isVisible());
    EXPECT_EQ(view.desiredWidth(), 0);
}

TEST_F(PlayArea, PlayingFillsTheBandWithThePlayTime)
{
    QSignalSpy states(&view, &GamePlayAreaView::playAreaStateChanged);
    BuddyPlayStatus::instance().beginSession("1");
    BuddyPlayStatus::instance().SetPlaying(true);
    EXPECT_EQ(view.state(), PlayAreaState::Playing);
    ASSERT_EQ(states.count(), 1);
    EXPECT_EQ(view.pillRect(), QRect(40, 31, 320, 38));
    EXPECT_EQ(view.stateButton()->geometry(), QRect(278, 37, 76, 26));
    EXPECT_EQ(view.countdown()->geometry(), QRect(86, 39, 168, 22));
    EXPECT_EQ(view.countdown()->text(), "00:00:00");
    EXPECT_EQ(view.desiredWidth(), 268);

    view.onResourceDownloadProgress(1, 42, false);
    EXPECT_EQ(view.countdown()->text(), "陪玩资源下载中...42%");
    view.onTimerTicked(5, "00:00:05");
    EXPECT_EQ(view.countdown()->text(), "陪玩资源下载中...42%");
    view.onResourceDownloadProgress(1, 100, true);
    view.onTimerTicked(5, "ignored");
    EXPECT_EQ(view.countdown()->text(), "00:00:05");
}

TEST_F(PlayArea, DownloadingIsAStateOfItsOwnUntilItFinishes)
{
    view.onResourceDownloadProgress(1, 7, false);
    EXPECT_EQ(view.state(), PlayAreaState::ResourceDownloading);
    EXPECT_EQ(view.countdown()->text(), "陪玩资源下载中...7%");
    view.onResourceDownloadProgress(1, 100, true);
    EXPECT_EQ(view.state(), PlayAreaState::Idle);
}

TEST_F(PlayArea, AStartClickWaitsDisabledUntilPlayAnswersOrTimeOut)
{
    testing_support::LogCapture log;
    QSignalSpy toggles(&view, &GamePlayAreaView::playToggleRequested);
    QTest::mouseClick(view.stateButton(), Qt::LeftButton);
    EXPECT_EQ(toggles.count(), 1);
    EXPECT_TRUE(view.pending());
    EXPECT_FALSE(view.stateButton()->isEnabled());
    view.onPlayLaunchStateChanged(true);
    EXPECT_EQ(log.count("进入陪玩中间态"), 1);
    view.onPlayLaunchStateChanged(false);
    EXPECT_FALSE(view.pending());
    EXPECT_TRUE(view.stateButton()->isEnabled());
    EXPECT_EQ(log.count("退出陪玩中间态（reason=launch_aborted）"), 1);

    BuddyPlayStatus::instance().beginSession("1");
    BuddyPlayStatus::instance().SetPlaying(true);
    QTest::mouseClick(view.stateButton(), Qt::LeftButton);
    EXPECT_EQ(toggles.count(), 2);
    EXPECT_FALSE(view.pending());
}

TEST(PlayAreaCompact, MovesItsButtonsRightWhenAStrategyIsPending)
{
    QWidget host;
    GamePlayAreaView view(&host);
    view.setScaleOverride(1.0);
    view.setCompactMode(true);
    view.setAlignBand(1, 1);
    view.setPillCenterY(21);
    view.setMicButtonEnabled(true);
    view.setGeometry(0, 0, 360, 42);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    BuddyPlayStatus::instance().beginSession("1");
    BuddyPlayStatus::instance().SetPlaying(true);
    view.relayout();
    const int withoutStrategy = view.desiredWidth();
    const QPoint countdown = view.countdown()->pos();

    PlayMediaUrlService::instance().setAutoInvoke(false);
    PlayMediaUrlService::instance().setMediaUrl(false, "https://example.invalid/hint.png");
    EXPECT_TRUE(view.strategyButton()->isVisible());
    EXPECT_EQ(view.countdown()->x() - countdown.x(), 35);
    EXPECT_EQ(view.desiredWidth() - withoutStrategy, 35);
    BuddyPlayStatus::instance().StopPlaying();
}
