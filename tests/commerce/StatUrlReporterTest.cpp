#include "support/LogCapture.h"
#include "support/server/LocalServer.h"
#include "support/session/ServerFixture.h"

#include "commerce/StatUrlReporter.h"
#include "net/UserSession.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

QStringList names(const QList<test::Arrival>& arrivals)
{
    QStringList found;
    for (const test::Arrival& arrival : arrivals)
        found << arrival.name;
    return found;
}

class StatPings : public WithServer {
protected:
    QString url(const QString& name) const { return server.siteUrl("/stat/" + name).toString(); }
};

}

TEST_F(StatPings, SendsOnlyHttpsAddressesInTurnWithTheUsersIdentity)
{
    signIn();
    server.clearRecord();
    commerce::StatUrlReporter reporter;
    testing_support::LogCapture log;
    QString plain = url("plain");
    plain.replace("https://", "http://");
    reporter.enqueue({url("a"), plain, "", url("b")});
    reporter.enqueue({url("c")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return reporter.isIdle(); }, 10000));

    const QList<test::Arrival> arrivals = server.record();
    EXPECT_EQ(names(arrivals), (QStringList{"/stat/a", "/stat/b", "/stat/c"}));
    ASSERT_FALSE(arrivals.isEmpty());
    EXPECT_EQ(arrivals[0].headers.value("userid"), userId());
    EXPECT_EQ(arrivals[0].headers.value("usertype"),
              QString::number(UserSession::instance().userIdType()));
    EXPECT_NE(arrivals[0].headers.value("usertype"), "0");
    EXPECT_EQ(arrivals[0].headers.value("tamsel36"), UserSession::instance().tamsel36());
    EXPECT_FALSE(UserSession::instance().tamsel36().isEmpty());
    EXPECT_EQ(log.count("skip non-HTTPS stat url"), 1);
    EXPECT_EQ(log.count("GET stat succeeded"), 3);
}

TEST_F(StatPings, GoesOnAfterAnErrorOrASilentServer)
{
    test::Fault notFound;
    notFound.httpStatus = 404;
    server.fault("/stat/missing", notFound);
    test::Fault silent;
    silent.hold = true;
    server.fault("/stat/silent", silent);

    commerce::StatUrlReporter reporter(300ms);
    testing_support::LogCapture log;
    reporter.enqueue({url("missing"), url("silent"), url("after")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return reporter.isIdle(); }, 10000));
    server.release();

    EXPECT_EQ(
        log.count("GET stat failed: url=" + url("missing").toStdString() + " http_status=404"), 1);
    EXPECT_EQ(log.count("GET stat timed out"), 1);
    EXPECT_EQ(log.count("GET stat failed: url=" + url("silent").toStdString()), 1);
    EXPECT_EQ(log.count("GET stat succeeded: url=" + url("after").toStdString()), 1);
    const QList<test::Arrival> after = server.record("/stat/after");
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].headers.value("userid"), "");
    EXPECT_EQ(after[0].headers.value("usertype"), "0");
}
