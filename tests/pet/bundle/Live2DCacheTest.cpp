/*
 * Checks the Live2D model cache on disk, the worker that runs the newest posted task, and the text
 * of event log lines. The cache cases go from a URL to its directory and key, then to the marker
 * text and the paths a model may name, and end with HealLegacy, which relies on both kinds of rule
 * to give an unmarked directory its marker. Cases that write files use temporary directories. The
 * worker cases wait on atomics rather than on fixed delays.
 */
#include "pet/bundle/Live2DCache.h"
#include "TestZip.h"
#include "pet/bundle/Live2DEvent.h"
#include "pet/bundle/ZipExtractor.h"
#include "pet/model/LatestTaskWorker.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <mutex>
#include <thread>
#include <vector>

namespace {

using lumiaro::isPathInside;
using lumiaro::parseReadyMarker;

void writeFile(const QString& path, const QByteArray& data)
{
    // QFile does not create parent folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed assertion leaves only this helper: the test is marked as failed, but its caller
    // carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

TEST(Live2DCache, DirectoryAndKeyComeFromTheUrlDigest)
{
    const QString url = QStringLiteral("https://cdn.example/m/hiyori.zip");
    // SHA-256 of the url above.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
    // The key is the first 12 hex digits of the digest, while the directory name below uses all
    // 64.
    EXPECT_EQ(lumiaro::live2dModelKey(url), digest.left(12));
    EXPECT_EQ(lumiaro::live2dCacheDirForUrl(url),
              QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                  + "/cache/pet/live2d_" + digest);
    // The query is part of the digest, so a new version parameter leads to a different cache
    // entry.
    EXPECT_NE(lumiaro::live2dModelKey(url), lumiaro::live2dModelKey(url + "?v=2"));
}

TEST(Live2DCache, ReadyMarkerIsValidOnlyWithFourSoundKeys)
{
    // The valid rows show that order, blank lines, unknown keys and a line without a key do not
    // matter, and that zero counts and a later schema version pass. The others each break one
    // thing: schema 0, an empty model3, a tab in it, a negative count, or a missing total. In the
    // last row the repeated key wins, so its empty value spoils a marker that was sound until
    // then.
    const struct {
        QByteArray text;
        bool valid;
    } cases[] = {
        {"schema_version=1\nentry_count=4\ntotal_bytes=10\nmodel3=a/m.model3.json", true},
        {"\n\nmodel3=m\nschema_version=2\n\ntotal_bytes=0\nentry_count=0\nextra=1", true},
        {"schema_version=0\nentry_count=4\ntotal_bytes=10\nmodel3=m", false},
        {"schema_version=1\nentry_count=4\ntotal_bytes=10\nmodel3=", false},
        {"schema_version=1\nentry_count=4\ntotal_bytes=10\nmodel3=m\tx", false},
        {"schema_version=1\nentry_count=-1\ntotal_bytes=10\nmodel3=m", false},
        {"schema_version=1\nentry_count=4\nmodel3=m", false},
        {"schema_version=1\nentry_count=4\ntotal_bytes=10\n=x\nmodel3=m", true},
        {"schema_version=1\nentry_count=4\ntotal_bytes=10\nmodel3=m\nmodel3=", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(parseReadyMarker(text).valid, valid) << text.constData();
    // A line splits at its first equals sign and the value is not trimmed: "model3= m=x" gives "
    // m=x".
    EXPECT_EQ(
        parseReadyMarker("schema_version=1\nentry_count=4\ntotal_bytes=10\nmodel3= m=x").model3,
        QStringLiteral(" m=x"));
}

TEST(Live2DCache, PathIsInsideOnlyWhenItStaysBelowTheDirectory)
{
    const QString dir = QStringLiteral("/data/cache/pet/live2d_1");
    // Paths are judged after they are resolved: "a/b/../m.json" becomes "a/m.json" and stays
    // inside, while "a/../../x" climbs out. The directory itself does not count as inside.
    // "../live2d_1x/m" resolves to a sibling whose path begins with the same characters, so a bare
    // prefix comparison would wrongly accept it. An absolute path is taken as it stands and passes
    // only below the directory.
    const struct {
        QString relative;
        bool inside;
    } cases[] = {
        {"m.model3.json", true},
        {"a/b/../m.json", true},
        {"", false},
        {".", false},
        {"../x", false},
        {"a/../../x", false},
        {"../live2d_1x/m", false},
        {"/etc/passwd", false},
        {"/data/cache/pet/live2d_1/m", true},
    };
    for (const auto& [relative, inside] : cases)
        EXPECT_EQ(isPathInside(relative, dir), inside) << relative.toStdString();
}

TEST(Live2DCache, LegacyDirectoryWithCompleteModelGetsItsMarker)
{
    QTemporaryDir temp;
    const QString dir = temp.filePath("live2d_x");
    for (const ZipEntry& entry : modelEntries()) {
        // Names ending in a slash are folders, which writeFile creates as needed for the files in
        // them.
        if (!entry.name.endsWith('/'))
            writeFile(dir + "/" + entry.name, entry.data);
    }
    // This archive and the partial file below must stay out of the marker's totals. Their sizes
    // differ, so a wrong sum tells which was counted: 500 too many means the archive. The capitals
    // check that the extension's case is ignored.
    writeFile(dir + "/old.ZIP", QByteArray(500, 'z'));
    writeFile(dir + "/.partial", QByteArray(700, 'q'));
    const qint64 modelBytes = QFileInfo(dir + "/hiyori.model3.json").size();

    EXPECT_EQ(lumiaro::HealLegacy(dir), QStringLiteral("hiyori.model3.json"));
    // A marker that cannot be opened reads as empty text, which parses as invalid and fails the
    // next check.
    const auto marker = parseReadyMarker([&] {
        QFile file(dir + "/.live2d_ready");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }());
    EXPECT_TRUE(marker.valid);
    EXPECT_EQ(marker.entryCount, 3);
    EXPECT_EQ(marker.totalBytes, modelBytes + 3000 + 20000);
    // Healed once: a directory with a marker is left as it is.
    EXPECT_EQ(lumiaro::HealLegacy(dir), QString());
}

TEST(Live2DCache, LegacyDirectoryMissingPartsOrPointingOutsideIsNotHealed)
{
    // Each row breaks one rule: a texture absent from disk, an empty Moc, no textures, a texture
    // that is not a string, and a Moc outside the directory.
    const struct {
        const char* model3;
        bool withTexture;
    } cases[] = {
        {R"({"FileReferences":{"Moc":"hiyori.moc3","Textures":["tex/t0.png"]}})", false},
        {R"({"FileReferences":{"Moc":"","Textures":["tex/t0.png"]}})", true},
        {R"({"FileReferences":{"Moc":"hiyori.moc3","Textures":[]}})", true},
        {R"({"FileReferences":{"Moc":"hiyori.moc3","Textures":[3]}})", true},
        {R"({"FileReferences":{"Moc":"../outside.moc3","Textures":["tex/t0.png"]}})", true},
    };
    for (const auto& [model3, withTexture] : cases) {
        // A new folder for each row, so that no file or marker carries over to the next.
        QTemporaryDir temp;
        const QString dir = temp.filePath("live2d_x");
        writeFile(dir + "/hiyori.model3.json", model3);
        writeFile(dir + "/hiyori.moc3", "moc");
        // This file exists, so the last row is refused for where it points and not because the
        // file is missing.
        writeFile(temp.filePath("outside.moc3"), "moc");
        if (withTexture)
            writeFile(dir + "/tex/t0.png", "png");
        EXPECT_EQ(lumiaro::HealLegacy(dir), QString()) << model3;
        EXPECT_FALSE(QFileInfo::exists(dir + "/.live2d_ready")) << model3;
    }
}

TEST(LatestTaskWorker, BurstOfPostsRunsOnlyTheLast)
{
    std::mutex mutex;
    std::vector<int> ran;
    std::atomic_int runs{0};
    lumiaro::LatestTaskWorker worker;
    for (int i = 1; i <= 3; ++i) {
        worker.post([&, i](std::atomic_bool&) {
            const std::lock_guard lock(mutex);
            ran.push_back(i);
            ++runs;
        });
    }
    while (runs.load() == 0)
        std::this_thread::yield();
    // After the join no task can still be adding to the vector, so it is read below without the
    // lock.
    worker.cancelAndJoin();
    EXPECT_EQ(ran, std::vector<int>{3});
}

TEST(LatestTaskWorker, CancelAndJoinStopsTheRunningTaskAndAllowsANewThread)
{
    lumiaro::LatestTaskWorker worker;
    // With nothing posted yet, this must simply return.
    worker.cancelAndJoin();

    std::atomic_bool started{false};
    std::atomic_bool sawCancel{false};
    worker.post([&](std::atomic_bool& cancel) {
        started = true;
        // The task ends only through its flag, so a cancelAndJoin that did not set it would wait
        // forever.
        while (!cancel.load())
            std::this_thread::yield();
        sawCancel = true;
    });
    // Cancelling before the task has begun could drop it unrun, and sawCancel would stay false.
    while (!started.load())
        std::this_thread::yield();
    EXPECT_TRUE(worker.isRunning());
    worker.cancelAndJoin();
    EXPECT_TRUE(sawCancel.load());
    EXPECT_FALSE(worker.isRunning());

    std::atomic_bool ranAfter{false};
    // The new task must get a cleared flag: with the old cancellation still set, ranAfter would
    // stay false and the loop below would not end.
    worker.post([&](std::atomic_bool& cancel) { ranAfter = !cancel.load(); });
    while (!ranAfter.load())
        std::this_thread::yield();
}

TEST(Live2DEventLog, LinesNameTheirStepsAndGoToTheSink)
{
    using lumiaro::Live2DEvent;
    Live2DEvent event;
    event.kind = Live2DEvent::Terminal;
    event.requestId = 7;
    event.stage = Live2DEvent::StageCpuPrepare;
    event.outcome = Live2DEvent::Failed;
    event.monoUs = 1234;
    event.desiredKey = QStringLiteral("0123456789ab");
    // Generation and duration were never set and show as -1. The desired key is printed because it
    // has a value; the empty applied key is left out altogether.
    EXPECT_EQ(lumiaro::live2d::formatEvent(event, 99),
              QStringLiteral("live2d. event=terminal request_id=7 generation=-1 stage=cpu_prepare "
                             "outcome=failed thread_id=99 mono_us=1234 duration_us=-1 "
                             "desired_key=0123456789ab"));
    // Neither 42 nor a stage of -1 has a name, so both are printed as "unknown" instead of being
    // dropped.
    event.kind = 42;
    event.stage = -1;
    event.outcome = Live2DEvent::CacheHit;
    event.desiredKey.clear();
    event.appliedKey = QStringLiteral("k");
    EXPECT_EQ(lumiaro::live2d::formatEvent(event, 1),
              QStringLiteral("live2d. event=unknown request_id=7 generation=-1 stage=unknown "
                             "outcome=cache_hit thread_id=1 mono_us=1234 duration_us=-1 "
                             "applied_key=k"));

    QStringList lines;
    // Logged before a sink is set, so this call must add nothing to the list.
    lumiaro::live2d::logEvent(event);
    lumiaro::live2d::setEventSink([&](const QString& line) { lines << line; });
    // With -1 as its time, the event must get one from logEvent, as the last check shows.
    event.monoUs = -1;
    lumiaro::live2d::logEvent(event);
    // The sink refers to a local list, so it must be removed before the test returns.
    lumiaro::live2d::setEventSink(nullptr);
    lumiaro::live2d::logEvent(event);
    // Of the three calls only the middle one had a sink.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines[0].contains(QStringLiteral("mono_us=-1 ")));
}

}
