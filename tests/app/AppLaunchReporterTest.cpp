/*
 * Drives the launch reporter with scans of the installed games that a case finishes by hand, then
 * reads back what reached the analytics kit. The fixture starts a case on an empty kit folder, and
 * Reporter supplies the user, the games and the clock. A case makes reports, ends their scans by
 * index and checks the log and the journal. The journal is read after the last report, because
 * reading it shuts the kit down.
 */
#include "support/LogCapture.h"

#include "app/launch/AppLaunchReporter.h"
#include "platform/Folders.h"
#include "sdk/pharox/EventIds.h"
#include "sdk/pharox/PharoxClient.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>

namespace {

/// A reporter of a signed-in user whose scans of the installed games end when the case says.
struct Reporter {
    // A deque keeps earlier promises in place while new ones are appended; the index is the order
    // in which the scans were asked for.
    std::deque<QPromise<QString>> scans;
    // The sources capture `this`, so a Reporter must stay where it was built. Declared after the
    // scans, the reporter is destroyed before them.
    std::unique_ptr<AppLaunchReporter> launches =
        std::make_unique<AppLaunchReporter>(AppLaunchReporter::Sources{
            .reportableUserId = [] { return QStringLiteral("u1"); },
            .installedGames =
                [this] {
                    scans.emplace_back().start();
                    return scans.back().future();
                },
            .nowMs = [] { return qint64(5000); },
        });

    // at() throws for a scan that was never asked for.
    void finishScan(std::size_t index, const QString& ids)
    {
        scans.at(index).addResult(ids);
        scans.at(index).finish();
    }
};

/// The analytics events handed to the kit, "code games trigger" each, read back from its file.
QStringList launchEvents()
{
    const std::string path = PharoxClient::JournalPath();
    PharoxClient::UninitSDK();
    QFile journal(QString::fromStdString(path));
    EXPECT_TRUE(journal.open(QIODevice::ReadOnly));
    QStringList events;
    // A blank or unreadable line gives an empty object, whose event code fails the prefix test
    // below.
    for (const QByteArray& line : journal.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        const QJsonObject params = event.value("params").toObject();
        // The prefix takes "appin#app" and "appin_hot#app" alike. An absent parameter reads as
        // empty, so a cold start with games 1,5 becomes "appin#app 1,5 " with a space at its end.
        if (event.value("event_code").toString().startsWith("appin"))
            events.append(event.value("event_code").toString() + " "
                          + params.value("installed_games").toString() + " "
                          + params.value("trigger").toString());
    }
    return events;
}

class AppLaunch : public testing::Test {
protected:
    AppLaunch()
    {
        // The kit is reset before its folder goes and started after, so no event of an earlier
        // case is read back.
        PharoxClient::ResetSDK();
        std::filesystem::remove_all(platform::localAppDataFolder() / "lumiaro" / "pharox");
        PharoxClient::InitSDK({"QZ7TRM3HAPLE9V8D", 1, "", true, 10000, 1000, "", true});
    }
    ~AppLaunch() override { PharoxClient::ResetSDK(); }
};

}

TEST_F(AppLaunch, EachReportWaitsForItsOwnScanOfTheGamesAndTheyLeaveInTheirOrder)
{
    testing_support::LogCapture log;
    Reporter reporter;
    reporter.launches->setAnalyticsReady();
    reporter.launches->onSessionEstablished();
    reporter.launches->reportHotLaunch(int(HotLaunchTrigger::WindowRestore));
    ASSERT_EQ(reporter.scans.size(), 2u) << "each report scans the games afresh";

    // Scan 1 belongs to the hot launch and ends first; its result has to be held until scan 0 is
    // in.
    reporter.finishScan(1, "3");
    EXPECT_TRUE(reporter.launches->hasUnsentReports()) << "the hot launch waits for the cold start";
    EXPECT_EQ(log.count("installed_games="), 0);
    reporter.finishScan(0, "1,5");
    EXPECT_FALSE(reporter.launches->hasUnsentReports());

    EXPECT_EQ(launchEvents(), QStringList({"appin#app 1,5 ", "appin_hot#app 3 window_restore"}));
    EXPECT_EQ(log.count("appIn reported (cold start), userId=u1, installed_games=1,5"), 1);
    EXPECT_EQ(log.count("appinHot reported, trigger=window_restore, installed_games=3"), 1);
}

TEST_F(AppLaunch, HeldReportsScanWhenTheyAreFlushedAndAGoneReporterSendsNothing)
{
    testing_support::LogCapture log;
    {
        Reporter reporter;
        reporter.launches->onSessionEstablished();
        reporter.launches->reportHotLaunch(int(HotLaunchTrigger::WindowRestore));
        EXPECT_TRUE(reporter.scans.empty()) << "nothing is scanned while the kit is not ready";
        reporter.launches->setAnalyticsReady();
        reporter.launches->flushPending();
        ASSERT_EQ(reporter.scans.size(), 2u);
        // No installed games still makes a report, with nothing between its two spaces.
        reporter.finishScan(0, "");
        reporter.finishScan(1, "4");

        Reporter gone;
        gone.launches->setAnalyticsReady();
        gone.launches->onSessionEstablished();
        // The reporter goes while its scan is under way, so the result that follows has no one to
        // report it.
        gone.launches.reset();
        gone.finishScan(0, "1");
    }
    EXPECT_EQ(launchEvents(), QStringList({"appin#app  ", "appin_hot#app 4 window_restore"}));
    EXPECT_EQ(
        log.count("appIn reported (cold start, flushed after pharox ready), installed_games="), 1);
    EXPECT_EQ(log.count("appinHot reported (flushed after pharox ready), trigger=window_restore, "
                        "installed_games=4"),
              1);
}
