#include "game/PlayMediaUrlService.h"
#include "game/BuddyPlayStatus.h"

#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using lumiaro::PlayMediaUrlService;
using lumiaro::buddy::BuddyPlayStatus;

namespace {

struct Signals {
    explicit Signals(PlayMediaUrlService& service)
    {
        QObject::connect(&service, &PlayMediaUrlService::stateChanged, &context,
                         [this] { order += 's'; });
        QObject::connect(&service, &PlayMediaUrlService::autoInvokeRequested, &context,
                         [this] { order += 'a'; });
    }
    QObject context;
    std::string order;
};

}

TEST(StrategyMedia, KeepsOnePendingMediumAndDropsRepeats)
{
    testing_support::LogCapture log;
    BuddyPlayStatus play;
    PlayMediaUrlService media{play};
    Signals seen(media);

    media.setMediaUrl(true, "https://v/a.mp4");
    media.setMediaUrl(true, "https://v/a.mp4");
    EXPECT_EQ(seen.order, "s");
    EXPECT_EQ(log.count("视频 URL 重复下发，丢弃: https://v/a.mp4"), 1);
    EXPECT_TRUE(media.hasNew());

    media.setMediaUrl(false, "https://i/b.png");
    EXPECT_EQ(media.videoUrl(), "");
    EXPECT_EQ(media.imageUrl(), "https://i/b.png");
    media.setMediaUrl(true, "https://v/a.mp4");
    EXPECT_EQ(media.videoUrl(), "https://v/a.mp4");
    EXPECT_EQ(media.imageUrl(), "");
    EXPECT_EQ(seen.order, "sss");

    media.markConsumed();
    media.markConsumed();
    EXPECT_FALSE(media.hasNew());
    EXPECT_EQ(seen.order, "ssss");
}

TEST(StrategyMedia, OpensAtOnceWhilePlayingAndForgetsEverythingWhenPlayChanges)
{
    testing_support::LogCapture log;
    BuddyPlayStatus play;
    PlayMediaUrlService media{play};
    Signals seen(media);

    play.beginSession("5");
    play.SetPlaying(true);
    media.setMediaUrl(false, "https://i/c.png");
    EXPECT_FALSE(media.hasNew());
    EXPECT_EQ(seen.order, "sa");
    EXPECT_EQ(log.count("自动唤起已开启，红点消除并触发自动唤起"), 1);

    media.setAutoInvoke(false);
    media.setMediaUrl(true, "https://v/d.mp4");
    EXPECT_TRUE(media.hasNew());
    EXPECT_EQ(seen.order, "sas");

    play.StopPlaying();
    EXPECT_TRUE(media.autoInvoke());
    EXPECT_EQ(media.videoUrl(), "");
    EXPECT_FALSE(media.hasNew());
    EXPECT_EQ(seen.order, "sass");
    EXPECT_EQ(log.count("陪玩状态变化(playing=0)，清空媒体 URL 状态"), 1);

    play.beginSession("5");
    play.SetPlaying(true);
    play.StopPlaying();
    EXPECT_EQ(seen.order, "sass");
    EXPECT_EQ(log.count("清空媒体 URL 状态"), 1);
}
