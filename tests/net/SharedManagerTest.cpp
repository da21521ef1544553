#include "net/Http2Nam.h"
#include "net/NetTest.h"
#include "net/NetworkAccess.h"
#include "support/server/Wait.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

namespace {

/// Its end takes its replies and its thread with it while the application stands, and whoever
/// asks afterwards is served by a new one, never by the one that went.
TEST_F(NetTest, TheSharedManagerEndsWithItsRepliesAndANewOneServesAfterIt)
{
    QPointer<QNetworkAccessManager> ended = sharedNetworkAccessManager();
    ASSERT_TRUE(ended);
    QPointer<QNetworkReply> answered = ended->get(QNetworkRequest(server.siteUrl("/")));
    ASSERT_TRUE(test::waitUntil([&] { return answered->isFinished(); }));
    EXPECT_GT(httpStatus(*answered), 0) << "its thread ran";
    QPointer<QNetworkReply> inFlight = ended->get(QNetworkRequest(server.siteUrl("/")));

    endSharedNetworkAccessManager();
    EXPECT_FALSE(ended);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(inFlight);

    QNetworkAccessManager* const next = sharedNetworkAccessManager();
    ASSERT_TRUE(next);
    EXPECT_EQ(sharedNetworkAccessManager(), next) << "shared again";
    std::unique_ptr<QNetworkReply> reply(next->get(QNetworkRequest(server.siteUrl("/"))));
    ASSERT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
    EXPECT_GT(httpStatus(*reply), 0);
}

}
