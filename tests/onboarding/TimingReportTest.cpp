/*
 * Drives `TimingReport::report` against the local server and checks each outcome from two sides:
 * the requests the server recorded and the lines the client logged. Calls return before their
 * answers arrive, so a test waits for a log line, a recorded request or a freed object before it
 * counts.
 */
#include "OnboardingServer.h"

#include "net/NyoPbRequest.h"
#include "net/TimingReport.h"
#include "proto/e_proxy.pb.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include <QCoreApplication>

namespace common = nexo::qz::common;

// The report a room sends when it opens: sent once its ids are known, and only logged.
class RoomTimingReport : public SignedIn {};

TEST_F(RoomTimingReport, WithoutBothIdsNothingIsSent)
{
    testing_support::LogCapture log;
    TimingReport::report(QStringLiteral("A1"), {}, common::REPORT_SCENE_APP_START, {});
    TimingReport::report({}, QStringLiteral("R1"), common::REPORT_SCENE_APP_START, {});
    // The complete report comes last and gives the test something to wait for; two skipped calls
    // alone would leave no event after which "nothing was sent" could be checked. Its id goes in
    // as the text "7" and arrives as the number 7.
    TimingReport::report(QStringLiteral("A1"), QStringLiteral("R1"), common::REPORT_SCENE_GAME_END,
                         {}, QStringLiteral("7"));
    ASSERT_TRUE(
        test::waitUntil([&] { return log.count("timing report 上报成功, reportScene=8") == 1; }));
    const auto sent = server.record("TimingReport");
    ASSERT_EQ(sent.size(), 1) << "only the report with both ids";
    const auto report = sent.first().as<nexo::qz::e_proxy::TimingReportReq>();
    EXPECT_EQ(report.scene(), common::REPORT_SCENE_GAME_END);
    EXPECT_EQ(report.game_id(), 7);
    EXPECT_EQ(log.count("skip timing report: agentId=A1, roomId="), 1);
    EXPECT_EQ(log.count("skip timing report: agentId=, roomId=R1"), 1);
}

TEST_F(RoomTimingReport, AGameIdThatIsNoNumberIsLeftOutAndBothAnswersAreLogged)
{
    testing_support::LogCapture log;
    TimingReport::report(QStringLiteral("A1"), QStringLiteral("R1"),
                         common::REPORT_SCENE_GAME_START, {}, QStringLiteral("pbz"));
    // Set before the second report so that a refusal is ready for it. The counts below hold
    // whichever of the two reports is refused.
    server.fault("TimingReport", {.funRet = -5, .errMsg = QStringLiteral("busy")});
    TimingReport::report(QStringLiteral("A1"), QStringLiteral("R1"),
                         common::REPORT_SCENE_GAME_START, {});
    const auto sent = server.waitFor("TimingReport", 2);
    // Zero is what protobuf returns for a number field that was never set.
    EXPECT_EQ(sent.first().as<nexo::qz::e_proxy::TimingReportReq>().game_id(), 0);
    EXPECT_EQ(log.count("timingReport: gameId 无法转为 int，跳过填充: pbz"), 1);
    // A recorded request may still be unanswered on the client, so this waits until successes and
    // failures add up to two.
    ASSERT_TRUE(test::waitUntil([&] {
        return log.count("timing report 上报成功, reportScene=2")
                   + log.count("timing report 上报失败, err=")
               == 2;
    }));
    EXPECT_EQ(log.count("timing report 上报失败, err=-5, msg=busy"), 1)
        << "a refusal in the answer is logged as the failure it is";
}

TEST_F(RoomTimingReport, AReportLeftUnansweredGoesWithTheApplication)
{
    const auto owned = [] {
        return QCoreApplication::instance()->findChildren<NyoPbRequest*>(
            Qt::FindDirectChildrenOnly);
    };
    // Compared as a difference, so requests already under the application do not matter.
    const auto before = owned().size();
    // The hold must precede the report, or the answer could free the request before it is counted.
    holdNext(QStringLiteral("TimingReport"));
    TimingReport::report(QStringLiteral("A1"), QStringLiteral("R1"),
                         common::REPORT_SCENE_GAME_START, {});
    server.waitFor(QStringLiteral("TimingReport"));
    EXPECT_EQ(owned().size(), before + 1) << "a request nothing owns outlives the quit";
    server.release();
    EXPECT_TRUE(test::waitUntil([&] { return owned().size() == before; }))
        << "and the answer still frees it";
}
