/*
 * Runs warm-up rounds with the install steps replaced by lambdas that note each call, so no real
 * zip is unpacked. A case makes cache directories, registers its steps, calls runWarmUpRound and
 * compares the recorded calls and log lines. The steps and the flags `userLoadActive` and
 * `shuttingDown` are shared by the whole process, so each case registers its own steps and the
 * cases that set flags put them back.
 */
#include "support/LogCapture.h"

#include "pet/model/ModelWarmUp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumiaro;

namespace {

/// Cache directories and a record of which install steps the round asked for.
struct WarmUpRecord {
    QTemporaryDir root;
    QStringList calls;
    QStringList failing; // directories whose extraction fails

    // Makes a directory with zips whose modification time lies the given number of seconds back;
    // with no list it stays without a zip. Reopening with ReadWrite keeps the content while the
    // time is set.
    QString directory(const char* name,
                      std::initializer_list<std::pair<const char*, int>> zipsByAgeSeconds = {})
    {
        const QString dir = root.filePath(QString::fromUtf8(name));
        QDir().mkpath(dir);
        for (const auto& [zip, age] : zipsByAgeSeconds) {
            QFile file(dir + u'/' + QString::fromUtf8(zip));
            file.open(QIODevice::WriteOnly);
            file.write("zip");
            file.close(); // so that the write does not stamp it again after the time is set
            file.open(QIODevice::ReadWrite);
            file.setFileTime(QDateTime::currentDateTime().addSecs(-age),
                             QFileDevice::FileModificationTime);
        }
        return dir;
    }

    // The lambdas hold `this`, so the record has to be alive whenever a round calls them.
    void install()
    {
        live2d::WarmUpInstall steps;
        // Only a directory named "marked" counts as already installed.
        steps.markerModelPath = [this](const QString& dir) {
            return QFileInfo(dir).fileName() == u"marked" ? QStringLiteral("pet.model3.json")
                                                          : QString();
        };
        steps.extract = [this](const QString& zip, const QString& dir, const QString& staging,
                               const std::atomic<bool>&) {
            calls.append("extract " + QFileInfo(zip).fileName() + " via "
                         + QFileInfo(staging).fileName());
            const bool fails = failing.contains(QFileInfo(dir).fileName());
            // A failing directory gives error 5 and is not committed; the entry count 7 comes back
            // in the log line of a good one.
            return live2d::WarmUpInstall::Extracted{fails ? 5 : 0, !fails, 7,
                                                    QStringLiteral("pet.model3.json")};
        };
        steps.healLegacy = [this](const QString& dir) {
            calls.append("heal " + QFileInfo(dir).fileName());
            // An empty path means that nothing could be healed.
            return QString();
        };
        live2d::setWarmUpInstall(steps);
    }
};

}

TEST(ModelWarmUp, ExtractsTheOldestZipSkipsMarkedDirectoriesAndGoesOnAfterAFailure)
{
    WarmUpRecord record;
    record.install();
    record.failing = {"broken"};
    // One directory for each way through the round: a failure, a marker hit, a choice between two
    // zips and no zip at all. "broken" stands first, so the others also show that a failure does
    // not end the round.
    const QStringList dirs = {
        record.directory("broken", {{"a.zip", 10}}), record.directory("marked", {{"m.zip", 5}}),
        record.directory("two", {{"new.zip", 10}, {"old.zip", 500}}), record.directory("bare")};
    testing_support::LogCapture log;
    const std::atomic<bool> cancel{false};
    live2d::runWarmUpRound(dirs, cancel);
    // "marked" is missing although it has a zip, and "two" gives up old.zip, 500 seconds old
    // against 10. The staging folder is named after the directory with ".warmup" added.
    EXPECT_EQ(record.calls, (QStringList{"extract a.zip via broken.warmup",
                                         "extract old.zip via two.warmup", "heal bare"}));
    EXPECT_EQ(log.count("extract skipped/failed err=5"), 1);
    EXPECT_EQ(log.count("marker hit, skip extract"), 1);
    EXPECT_EQ(log.count("extract committed entries=7"), 1);
    EXPECT_EQ(log.count("skip: no zip and not healable"), 1);
    EXPECT_EQ(log.count("round done"), 1);
}

TEST(ModelWarmUp, ARequestOfTheUserDuringARoundStopsIt)
{
    WarmUpRecord record;
    live2d::WarmUpInstall steps;
    steps.healLegacy = [&](const QString& dir) {
        record.calls.append(QFileInfo(dir).fileName());
        // The flag was true before the round as well, and still "first" was handled. So what stops
        // the round is the flag being set while it runs, seen before "second" is begun.
        live2d::userLoadActive = true; // the pet begins a request meanwhile
        return QString();
    };
    live2d::setWarmUpInstall(steps);
    live2d::userLoadActive = true; // a request that began before the round does not stop it
    testing_support::LogCapture log;
    const std::atomic<bool> cancel{false};
    live2d::runWarmUpRound({record.directory("first"), record.directory("second")}, cancel);
    EXPECT_EQ(record.calls, QStringList{"first"});
    EXPECT_EQ(log.count("aborted: user load active or shutting down"), 1);
    live2d::userLoadActive = false;
}

TEST(ModelWarmUp, AfterTheQuitARoundReturnsAtOnceWithoutALine)
{
    WarmUpRecord record;
    record.install();
    live2d::shutdownWarmUp();
    testing_support::LogCapture log;
    const std::atomic<bool> cancel{false};
    // The directories hold zips and no marker, so without the shutdown they would be extracted.
    // Both ways in are tried, the direct round and the queue.
    live2d::runWarmUpRound({record.directory("d", {{"a.zip", 1}})}, cancel);
    live2d::EnqueueWarmUpDirs({record.directory("e", {{"a.zip", 1}})});
    EXPECT_TRUE(record.calls.isEmpty());
    EXPECT_EQ(log.count("Live2DWarmUp"), 0);
    live2d::shuttingDown = false; // for the cases after this one in the same process
    live2d::userLoadActive = false;
}
