/*
 * Pushes a video hint and then an image hint through the test server's control channel and checks
 * that each URL arrives in the play session's media, the second one leaving the video URL empty.
 */
#include "ChatRoomTest.h"
#include "game/PlayMediaUrlService.h"

#include "support/server/Wait.h"

#include <QJsonObject>

using lumiaro::PlayMediaUrlService;

TEST_F(ChatRoom, AStrategyHintFromTheCharacterReachesThePlaySession)
{
    openRoom();
    const QString video =
        server.control("push_strategy", {{"user", test::kDemoUser}, {"kind", "video"}})
            .value("url")
            .toString();
    // An empty URL could match a session without media, and the wait below would prove nothing.
    ASSERT_FALSE(video.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return play.media().videoUrl() == video; }));
    EXPECT_TRUE(play.media().hasNew());
    EXPECT_EQ(log.count("游戏攻略视频 URL 同步: " + video.toStdString()), 1);

    const QString image =
        server.control("push_strategy", {{"user", test::kDemoUser}, {"kind", "image"}})
            .value("url")
            .toString();
    ASSERT_TRUE(test::waitUntil([&] { return play.media().imageUrl() == image; }));
    EXPECT_EQ(play.media().videoUrl(), "");
}
