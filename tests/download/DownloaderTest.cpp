/*
 * Runs the download manager against a local HTTPS server whose answers are scripted, and checks
 * results, files on disk, requests received, log and analytics. A test hosts a file, submits its
 * address and waits for the recorded answer. Stalls at a known byte hold a download in place while
 * the test kills it, preempts it, joins it or shuts the manager down. Partial data comes from such
 * interruptions or is planted by hand. Some tests replace the manager, either to change its
 * settings or to act as the next run of the program.
 */
#include "Files.h"
#include "download/VyrDownloadManagerImp.h"
#include "download/common/DownloadNaming.h"
#include "download/disk/DownloadMetadata.h"
#include "sdk/pharox/PharoxClient.h"
#include "support/server/LogCapture.h"
#include "support/server/Paths.h"
#include "support/server/Wait.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>

#include <gmock/gmock.h>

#include <deque>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

using namespace std::chrono_literals;
using namespace testing;
using namespace test;
using enum VyrDownloadError;
using Priority = VyrDownloadPriority;

namespace {

constexpr int kSize = 300'000;
// One third of the file. The literals "bytes=100000-" and 33 percent in the tests follow from
// these two sizes.
constexpr int kCut = 100'000;

struct Download {
    std::vector<int> percents;
    std::optional<VyrDownloadResult> result;
};

class Downloader : public Test {
protected:
    // Retries come after milliseconds, while the long idle timeout keeps a stalled download
    // stalled until the test acts.
    static DownloadSettings quickRetries()
    {
        DownloadSettings settings;
        settings.retryBaseDelay = 10ms;
        settings.transferIdleTimeout = 10min;
        return settings;
    }

    // Each step shapes one request, in order; later requests get the plain file. The file is
    // hosted with the contents of this moment, so a test that wants other data sets contents
    // first.
    QUrl host(const QString& name, const QJsonArray& steps = {}, const QJsonObject& traits = {})
    {
        server.control("script_file", {{"name", name}, {"steps", steps}});
        return hostFile(server, name, contents, traits);
    }

    QUrl hostStalling(const QString& name)
    {
        return host(name, {QJsonObject{{"stall_after", kCut}}});
    }
    void resume(const QString& name) { server.control("resume_file", {{"name", name}}); }
    QList<Arrival> requests(const QString& name) { return server.record("/files/" + name); }

    // A null dir means the test's folder, while an empty or blank one is passed on as given. The
    // callbacks hold a reference into downloads and a guard on answers, and do nothing once that
    // object is gone.
    Download& submit(const QUrl& url, Priority priority = Priority::Normal, const QString& dir = {})
    {
        Download& download = downloads.emplace_back();
        const QPointer<QObject> owner(&answers);
        manager->submit(
            url, dir.isNull() ? folder.path() : dir,
            [&download, owner](const auto& now) {
                if (owner)
                    download.percents.push_back(now.percent);
            },
            [&download, owner](const auto& result) {
                if (!owner)
                    return;
                EXPECT_FALSE(download.result) << "answered twice";
                download.result = result;
            },
            priority);
        // An answer must come later through the event loop, even for a refused address, so callers
        // can store what submit returns first.
        EXPECT_FALSE(download.result) << "answered inside the call";
        return download;
    }

    // If the wait runs out, value() throws on the empty result, which ends the test instead of
    // letting it go on with no answer.
    VyrDownloadResult finish(const Download& download)
    {
        EXPECT_TRUE(waitUntil([&] { return download.result.has_value(); }));
        return download.result.value();
    }

    // Compares with contents as they are now, so contents must not change between hosting a file
    // and this check. Both helper files must be gone as well.
    void expectWhole(const Download& download)
    {
        const VyrDownloadResult result = finish(download);
        EXPECT_EQ(result.error, None);
        EXPECT_EQ(result.bytes, contents.size());
        EXPECT_TRUE(contentsOf(result.path) == contents);
        EXPECT_FALSE(QFile::exists(result.path + ".part"));
        EXPECT_FALSE(QFile::exists(result.path + ".download.json"));
    }

    // Waits until the bytes have reached the disk, not just the network, so that what follows
    // finds a part file of exactly kCut bytes.
    void awaitStall(const QString& name)
    {
        ASSERT_TRUE(
            waitUntil([&] { return QFileInfo(folder.filePath(name + ".part")).size() == kCut; }));
    }

    // Plants what an interrupted run leaves. The resume data holds no ETag or date.
    void leavePartial(const QUrl& url, const QString& name, const QByteArray& bytes)
    {
        putFile(folder.filePath(name + ".part"), bytes);
        writeMetadata(folder.filePath(name + ".download.json"),
                      {.urlKey = normalizedUrlKey(url), .fileName = name});
    }

    // Uses a process of its own because a kill gives the program no chance to tidy up or save
    // anything. The last check proves that it died before the file got its final name.
    void killMidway(const QUrl& url)
    {
        QProcess process;
        process.start((buildFolder() / "tests/download/download_once").c_str(),
                      {url.toString(), folder.path(), server.caFile()});
        ASSERT_TRUE(process.waitForStarted()) << process.errorString().toStdString();
        awaitStall(url.fileName());
        process.kill();
        ASSERT_TRUE(process.waitForFinished());
        ASSERT_FALSE(folder.exists(url.fileName()));
    }

    LocalServer server;
    QDir folder = scratchDir();
    QByteArray contents = noise(kSize);
    // A deque keeps references to its elements valid when more are added at the end; the callbacks
    // and the tests hold such references.
    std::deque<Download> downloads;
    /// Gone before the downloads: an answer that comes after the test, such as the manager's
    /// ShuttingDown for a download still waiting when it is destroyed, touches nothing.
    QObject answers;
    // Declared last, so it is destroyed first, while everything its callbacks use is still there.
    // A later emplace destroys the old manager before it builds the new one.
    std::optional<VyrDownloadManagerImp> manager{quickRetries()};
};

void startAnalytics()
{
    PharoxClient::InitSDK({"LOCAL", 1, "", true, 10000, 1000, "", true});
}

/// The events of the journal, once the kit has written them all.
std::vector<nlohmann::json> analyticsEvents()
{
    const std::string path = PharoxClient::JournalPath();
    PharoxClient::UninitSDK();
    std::vector<nlohmann::json> events;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        events.push_back(nlohmann::json::parse(line));
    return events;
}

std::vector<std::string> codesOf(const std::vector<nlohmann::json>& events)
{
    std::vector<std::string> codes;
    for (const nlohmann::json& event : events)
        codes.push_back(event["event_code"]);
    return codes;
}

QJsonObject status(int code, const QJsonObject& headers = {})
{
    return {{"status", code}, {"headers", headers}};
}

}

TEST_F(Downloader, FetchesThroughARedirectAndReportsWithoutTheQuery)
{
    startLogging();
    startAnalytics();
    contents = noise(9'000'000);
    QUrl url = host("model.zip", {status(302, {{"Location", host("real.bin").toString()}})});
    // Taken before the query is added: this is the address that analytics must show, and the token
    // must not appear in the log.
    const std::string shown = url.toString().toStdString();
    url.setQuery("token=hush");

    const Download& download = submit(url, Priority::UserInteractive, folder.filePath("a/b"));
    expectWhole(download);

    // The name comes from the address asked for, not from the redirect's target, and the missing
    // folders are created.
    EXPECT_EQ(download.result->path, folder.filePath("a/b/model.zip"));
    EXPECT_EQ(download.result->status, 200);
    ASSERT_THAT(download.percents, Not(IsEmpty()));
    EXPECT_EQ(download.percents.front(), 1);
    EXPECT_EQ(download.percents.back(), 100);
    // With less_equal as the order, two equal neighbours count as unsorted, so no percent may be
    // reported twice.
    EXPECT_TRUE(std::ranges::is_sorted(download.percents, std::less_equal()));
    EXPECT_THAT(logText(), AllOf(HasSubstr("task complete"), Not(HasSubstr("hush"))));
    const std::vector<nlohmann::json> events = analyticsEvents();
    ASSERT_THAT(codesOf(events),
                ElementsAre("package_download_start#app", "package_download_end#app"));
    const std::map<std::string, std::string> expected{
        {"url", shown}, {"is_success", "1"}, {"filename", "model.zip"}, {"filesize", "9000000"}};
    using Params = std::map<std::string, std::string>;
    EXPECT_THAT(events.back()["params"].get<Params>(), IsSupersetOf(expected));
}

TEST_F(Downloader, AFileOfThatNameIsACacheHit)
{
    startAnalytics();
    // The name alone makes the hit: these 3 bytes are accepted although the server's file has
    // 300000.
    putFile(folder.filePath("a.bin"), "old");
    const Download& download = submit(host("a.bin"));
    const VyrDownloadResult result = finish(download);
    EXPECT_TRUE(result.ok() && result.fromCache);
    EXPECT_EQ(result.bytes, 3);
    EXPECT_THAT(download.percents, ElementsAre(100));
    EXPECT_THAT(requests("a.bin"), IsEmpty());
    EXPECT_THAT(analyticsEvents(), IsEmpty());
}

TEST_F(Downloader, RefusesWhatItCannotDo)
{
    const QUrl url = host("a.bin");
    putFile(folder.filePath("plain"), "x");
    // The part file belongs to another address, so the last case must fail and leave it as it is.
    leavePartial(QUrl("https://localhost/other/a.bin"), "a.bin", "foreign");
    const struct {
        QUrl url;
        QString dir;
        VyrDownloadError error;
    } cases[] = {
        {QUrl("ftp://localhost/a.bin"), folder.path(), InvalidArgument},
        {QUrl(), folder.path(), InvalidArgument},
        {url, "  ", InvalidArgument},
        {url, folder.filePath("plain"), Disk},
        {url, folder.path(), TargetPathConflict},
    };
    for (const auto& [address, dir, error] : cases)
        EXPECT_EQ(finish(submit(address, Priority::Normal, dir)).error, error);
    EXPECT_EQ(contentsOf(folder.filePath("a.bin.part")), "foreign");
    EXPECT_THAT(requests("a.bin"), IsEmpty());
}

// What a stop between the two removals of a discard, or between recording a fresh start and
// making its part file, leaves behind.
TEST_F(Downloader, ResumeDataWhosePartFileIsGoneIsNoObstacleToItsOwnDownload)
{
    const QUrl url = host("a.bin");
    leavePartial(url, "a.bin", "stale");
    QFile::remove(folder.filePath("a.bin.part"));
    // Resume data claims the name for its own address even without a part file, so another address
    // is refused before it sends a request.
    leavePartial(QUrl("https://localhost/other/b.bin"), "b.bin", "foreign");
    QFile::remove(folder.filePath("b.bin.part"));

    expectWhole(submit(url));
    EXPECT_EQ(finish(submit(host("b.bin"))).error, TargetPathConflict);
    EXPECT_TRUE(QFile::exists(folder.filePath("b.bin.download.json")));
    EXPECT_THAT(requests("b.bin"), IsEmpty());
}

TEST_F(Downloader, AKilledDownloadResumesInTheNextRun)
{
    // One round resumes by ETag, the other by date. The If-Range header shows which was used: an
    // ETag ends in a quote, a date in GMT.
    for (const bool etag : {true, false}) {
        const QString name = etag ? "tagged.bin" : "dated.bin";
        const QUrl url = host(name, {QJsonObject{{"stall_after", kCut}}}, {{"etag", etag}});
        killMidway(url);

        const Download& download = submit(url);
        expectWhole(download);
        // 206 shows that just the rest was sent, though the result counts all the bytes.
        EXPECT_EQ(download.result->status, 206);
        const QList<Arrival> sent = requests(name);
        ASSERT_EQ(sent.size(), 2);
        EXPECT_FALSE(sent[0].headers.contains("range"));
        EXPECT_EQ(sent[1].headers["range"], "bytes=100000-");
        EXPECT_TRUE(sent[1].headers["if-range"].endsWith(etag ? "\"" : "GMT"));
    }
}

TEST_F(Downloader, AFileThatChangedMeanwhileStartsOver)
{
    killMidway(hostStalling("a.bin"));
    // The server now has another file under the old address. If-Range no longer matches, so it
    // answers 200 with the whole file, and the old part must not be kept in front of it.
    contents = noise(kSize + 1, 2);
    const Download& download = submit(host("a.bin"));
    expectWhole(download);
    EXPECT_EQ(download.result->status, 200);
}

TEST_F(Downloader, AFileWithoutValidatorsThatChangedItsSizeStartsOver)
{
    const QJsonObject bare{{"etag", false}, {"last_modified", false}};
    // Longer: the range is answered from the new file; as long as the part: the range is past it.
    for (const int newSize : {kSize + 1, kCut}) {
        SCOPED_TRACE(newSize);
        const QString name = QString("a%1.bin").arg(newSize);
        contents = noise(kSize);
        killMidway(host(name, {QJsonObject{{"stall_after", kCut}}}, bare));
        contents = noise(newSize, 2);
        const Download& download = submit(host(name, {}, bare));
        expectWhole(download);
        EXPECT_EQ(download.result->status, 200);
        const QList<Arrival> sent = requests(name);
        // The three are the killed run, the attempt to resume and the fetch from the start.
        // Without validators the second carries no If-Range, so the server cannot report the
        // change itself.
        ASSERT_EQ(sent.size(), 3);
        EXPECT_EQ(sent[1].headers["range"], "bytes=100000-");
        EXPECT_FALSE(sent[1].headers.contains("if-range"));
        EXPECT_FALSE(sent[2].headers.contains("range"));
    }
}

TEST_F(Downloader, AFullDiskIsAnErrorAndLeavesNoFile)
{
    const QUrl url = host("a.bin");
    leavePartial(url, "a.bin", {});
    ASSERT_TRUE(folder.remove("a.bin.part"));
    // Opening /dev/full works but writing to it fails for lack of space, so the error comes from
    // the first bytes written.
    ASSERT_TRUE(QFile::link("/dev/full", folder.filePath("a.bin.part")));
    EXPECT_EQ(finish(submit(url)).error, Disk);
    EXPECT_THAT(namesIn(folder), IsEmpty());
}

TEST_F(Downloader, ADiskThatFillsHalfWayIsAnErrorAndLeavesNoFile)
{
    const QUrl url = host("a.bin");
    // The shell limits the size of the files that the download may write, to about 100 kB.
    const QString script = R"(trap "" XFSZ; ulimit -f 200; exec "$0" "$@")";
    QProcess process;
    process.start("sh", {"-c", script, (buildFolder() / "tests/download/download_once").c_str(),
                         url.toString(), folder.path(), server.caFile()});
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.exitCode(), int(Disk));
    EXPECT_THAT(namesIn(folder), IsEmpty());
}

// A bound far below the chunk makes the reply wait for the disk again and again; each time the
// disk catches up, reading must go on.
TEST_F(Downloader, AReplyThatRunsAheadOfTheDiskPausesAndStillArrivesWhole)
{
    DownloadSettings settings = quickRetries();
    settings.replyBufferBytes = 4096;
    settings.chunkBytes = 16384;
    manager.emplace(settings);
    for (const Priority priority : {Priority::UserInteractive, Priority::Normal})
        expectWhole(submit(host(priority == Priority::Normal ? "n.bin" : "i.bin"), priority));
}

TEST_F(Downloader, DropsAndStallsAreRetriedFromWhereTheyStopped)
{
    DownloadSettings settings = quickRetries();
    // Short enough for the stalled first request to time out within the test. The second request
    // is dropped, so a third is needed to finish.
    settings.transferIdleTimeout = 3s;
    manager.emplace(settings);
    expectWhole(submit(
        host("a.bin", {QJsonObject{{"stall_after", kCut}}, QJsonObject{{"drop_after", kCut}}})));
    EXPECT_GE(requests("a.bin").size(), 3);
    EXPECT_TRUE(requests("a.bin").last().headers.contains("range"));
}

// The transfer counts Qt's cancellation as a timeout, because Qt reports its own expired
// transfer timeout so, and only a timeout is tried again.
TEST_F(Downloader, QtEndsAStalledReplyAsACancellation)
{
    QNetworkAccessManager network;
    QNetworkRequest request(hostStalling("a.bin"));
    // Sets Qt's own timeout and cancels nothing by hand, so the error below can only come from the
    // timeout.
    request.setTransferTimeout(300ms);
    const std::unique_ptr<QNetworkReply> reply(network.get(request));
    qint64 received = 0;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress,
                     [&](qint64 bytes, qint64) { received = bytes; });
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    EXPECT_EQ(received, kCut) << "it ended in the stall, not before";
}

TEST_F(Downloader, ABusyServerIsRetriedThreeTimesAfterTwoFourAndSixSeconds)
{
    startLogging();
    // Uses the real delays, so this test takes at least 2 + 4 + 6 = 12 seconds.
    manager.emplace();
    // Four refusals use up the first try and all three retries.
    const QUrl url = host("a.bin", {status(503), status(503), status(503), status(503)});
    leavePartial(url, "a.bin", contents.left(kCut));

    const VyrDownloadResult result = finish(submit(url));
    EXPECT_EQ(result.error, Http);
    EXPECT_EQ(result.status, 503);
    EXPECT_EQ(requests("a.bin").size(), 4);
    EXPECT_THAT(logText(),
                AllOf(HasSubstr("retry=1/3, delayMs=2000"), HasSubstr("retry=2/3, delayMs=4000"),
                      HasSubstr("retry=3/3, delayMs=6000")));
    // After a failure that may pass, the partial data stays for a later attempt.
    EXPECT_EQ(contentsOf(folder.filePath("a.bin.part")).size(), kCut);
}

TEST_F(Downloader, RetryAfterSetsTheWaitDuringWhichTheSlotIsFree)
{
    startLogging();
    DownloadSettings settings = quickRetries();
    // With a single slot, the other download can finish only if the waiting one has given the slot
    // up.
    settings.maxConcurrent = 1;
    manager.emplace(settings);
    const QUrl busy = host("busy.bin", {status(429, {{"Retry-After", "120"}})});
    const QUrl other = host("other.bin");

    const Download& waiting = submit(busy);
    expectWhole(submit(other));
    EXPECT_FALSE(waiting.result);
    // The server asked for 120 seconds; the wait is capped at 60.
    EXPECT_THAT(logText(), HasSubstr("retry=1/3, delayMs=60000"));
}

TEST_F(Downloader, HopelessAnswersFailAtOnceAndDiscardThePartialData)
{
    const struct {
        QString name;
        QJsonArray steps;
        VyrDownloadError error;
        int status;
    } cases[] = {
        {"missing", {status(404)}, Http, 404},
        {"misplaced", {status(206, {{"Content-Range", "bytes 400-999/1000"}})}, Protocol, 206},
        {"unsatisfiable", {status(416), status(416)}, Protocol, 416},
    };
    for (const auto& [name, steps, error, code] : cases) {
        const QUrl url = host(name, steps);
        leavePartial(url, name, contents.left(kCut));
        const VyrDownloadResult result = finish(submit(url));
        EXPECT_EQ(result.error, error);
        EXPECT_EQ(result.status, code);
        // As many requests as steps: nothing is tried again after the final answer.
        EXPECT_EQ(requests(name).size(), steps.size());
        EXPECT_THAT(namesIn(folder), IsEmpty());
    }
}

TEST_F(Downloader, APartFileThatIsWholeIsKeptAndOneTooLongIsFetchedAgain)
{
    // A part of all 300000 bytes needs one request and is kept. With "surplus" it has 300007, so
    // it is thrown away and a second request fetches the file.
    for (const auto& [name, surplus, requestCount] :
         {std::tuple("whole", "", 1), std::tuple("long", "surplus", 2)}) {
        const QUrl url = host(name);
        leavePartial(url, name, contents + surplus);
        expectWhole(submit(url));
        EXPECT_EQ(requests(name).size(), requestCount);
    }
}

TEST_F(Downloader, ARedirectFromHttpsToHttpIsNotFollowed)
{
    const QUrl url = host("a.bin", {status(302, {{"Location", "http://127.0.0.1:1/a.bin"}})});
    const VyrDownloadResult result = finish(submit(url));
    EXPECT_EQ(result.error, Network);
    // Status 0 means that no final answer came; the redirect's own 302 is not reported.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(requests("a.bin").size(), 1);
}

TEST_F(Downloader, AResponseThatNamesALongFileInAnotherScriptIsStillSaved)
{
    // 300 bytes in UTF-8, more than the 255 that common Linux file systems take, so the expected
    // name is the shortened one.
    const QString name = QString(100, QChar(0x58A8)) + ".png";
    const QString disposition =
        "attachment; filename*=UTF-8''" + QString::fromLatin1(QUrl::toPercentEncoding(name));
    // The trailing slash leaves the address without a file name, so the name must come from the
    // response.
    const QUrl url(host("long", {}, {{"disposition", disposition}}).toString() + '/');
    const Download& download = submit(url);
    expectWhole(download);
    EXPECT_EQ(QFileInfo(download.result->path).fileName(), sanitizeFileName(name));
}

TEST_F(Downloader, AnAddressWithoutANameIsNamedByTheResponseAndStillResumes)
{
    const QUrl nameless(host("plain").toString() + '/');
    const Download& hashed = submit(nameless);
    expectWhole(hashed);
    // With no name in the address or the response, the name is derived from the address, so the
    // same address gives the same file.
    EXPECT_EQ(hashed.result->path, folder.filePath(fallbackFileName(normalizedUrlKey(nameless))));

    // The response's name tries to leave the folder. Its directory part is dropped, and the part
    // file appears as report.pdf.part inside the folder.
    const QUrl named(host("named", {QJsonObject{{"stall_after", kCut}}},
                          {{"disposition", "attachment; filename=\"../report.pdf\""}})
                         .toString()
                     + '/');
    const Download& interrupted = submit(named);
    awaitStall("report.pdf");
    // Ends the running manager, which answers ShuttingDown and keeps the part file. The new one
    // must find that file although the address does not name it.
    manager.emplace(quickRetries());
    EXPECT_EQ(finish(interrupted).error, ShuttingDown);

    expectWhole(submit(named));
    ASSERT_EQ(requests("named/").size(), 2);
    EXPECT_EQ(requests("named/")[1].headers["range"], "bytes=100000-");
    EXPECT_TRUE(finish(submit(named)).fromCache);
}

TEST_F(Downloader, ANameFromTheResponseThatTheDiskCannotTakeFailsAtOnce)
{
    const QUrl nameless(host("unnamed").toString() + '/');
    const QString dir = folder.filePath("sub");
    // Holds the answer back so that the folder can be replaced after the request is sent but
    // before the response names the file.
    server.fault("/files/unnamed/", {.hold = true});
    startLogging();
    const Download& download = submit(nameless, Priority::Normal, dir);
    ASSERT_TRUE(waitUntil([&] { return !requests("unnamed/").isEmpty(); }));
    // The folder becomes a file while the request waits for its answer.
    ASSERT_TRUE(QDir(dir).removeRecursively());
    putFile(dir, "in the way");
    server.release("/files/unnamed/");
    EXPECT_EQ(finish(download).error, Disk);
    EXPECT_THAT(logText(), HasSubstr("task failed without retry"));
    // A disk error is not retried.
    EXPECT_EQ(requests("unnamed/").size(), 1);
    EXPECT_EQ(contentsOf(dir), "in the way");
}

TEST_F(Downloader, AnUrgentDownloadPreemptsTheNewestWhichLaterResumes)
{
    const QStringList names{"1", "2", "3", "4"};
    // Waiting for each stall fixes the order of starting, so "4" is the newest. These four fill
    // the slots, and "5" has to queue.
    for (const QString& name : names) {
        submit(hostStalling(name));
        awaitStall(name);
    }
    const Download& fifth = submit(hostStalling("5"));
    expectWhole(submit(host("urgent"), Priority::UserInteractive));

    // The preempted download goes on before "5", which had been waiting. Its stall step is used
    // up, so this time it runs to the end.
    expectWhole(downloads[3]);
    EXPECT_EQ(requests("4").last().headers["range"], "bytes=100000-");
    awaitStall("5");
    EXPECT_EQ(server.record().last().name, "/files/5");
    for (const QString name : {"1", "2", "3", "5"}) {
        resume(name);
        // One request each: none of these was interrupted to make room.
        EXPECT_EQ(requests(name).size(), 1);
    }
    expectWhole(downloads[0]);
    expectWhole(fifth);
}

TEST_F(Downloader, BackgroundDownloadsRunOneAtATimeUntilSomeoneNeedsOne)
{
    const Download& first = submit(hostStalling("first"), Priority::Utility);
    const QUrl url = host("second");
    const Download& second = submit(url, Priority::Utility);
    awaitStall("first");
    expectWhole(submit(host("normal")));
    // A normal download has come and gone, so a slot was free, yet the second background one still
    // waits for the first.
    EXPECT_THAT(requests("second"), IsEmpty());

    // Submitting the same address at a higher priority lifts the task already waiting, so the
    // earlier subscriber gets its file while "first" is still stalled.
    submit(url, Priority::UserInteractive);
    expectWhole(second);
    resume("first");
    expectWhole(first);
}

TEST_F(Downloader, OneAddressSubmittedTwiceMakesOneRequest)
{
    const QUrl url = hostStalling("a.bin");
    const Download& first = submit(url);
    // 100000 of 300000 bytes is 33 percent, so the first download is known to be under way when
    // the others arrive.
    ASSERT_TRUE(waitUntil([&] { return std::ranges::count(first.percents, 33) > 0; }));

    // A fragment does not make another file, and "x/.." leads back to the same folder, so this
    // submission joins the first. The same address for another folder is refused while the task
    // runs.
    const QUrl variant(url.toString() + "#again");
    const Download& second = submit(variant, Priority::Normal, folder.filePath("x/.."));
    EXPECT_EQ(finish(submit(url, Priority::Normal, folder.filePath("x"))).error,
              TargetPathConflict);
    EXPECT_EQ(finish(submit(host("other/a.bin"))).error, TargetPathConflict);
    resume("a.bin");

    expectWhole(first);
    expectWhole(second);
    // Each subscriber gets back the address it submitted, and one who joins late starts at the
    // current percent.
    EXPECT_EQ(second.result->url, variant);
    EXPECT_EQ(second.percents.front(), 33);
    EXPECT_EQ(requests("a.bin").size(), 1);
}

TEST_F(Downloader, TwoAddressesCannotClaimOneFile)
{
    const QUrl one = host("one/a.bin");
    const QUrl two = host("two/a.bin");
    const Download& first = submit(one);
    // The first submission owns the name a.bin in this folder; the second address is refused, not
    // renamed.
    EXPECT_EQ(finish(submit(two)).error, TargetPathConflict);
    expectWhole(first);
}

TEST_F(Downloader, ShutdownAnswersEveryoneAndKeepsThePartialData)
{
    startLogging();
    // Background downloads run one at a time, so "queued" cannot start. Together with "preparing"
    // and "late", shutdown meets a download at four different stages.
    submit(hostStalling("running"), Priority::Utility);
    submit(host("queued"), Priority::Utility);
    awaitStall("running");
    submit(host("preparing"));
    manager->shutdown();
    submit(host("late"));

    for (const Download& download : downloads)
        EXPECT_EQ(finish(download).error, ShuttingDown);
    // Just the running download had received data, so it alone leaves files behind.
    EXPECT_THAT(namesIn(folder), ElementsAre("running.download.json", "running.part"));
    EXPECT_THAT(logText(),
                AllOf(HasSubstr("scheduler shutdown complete"), Not(HasSubstr("task complete"))));
}

TEST_F(Downloader, AnswersOnTheSubmittingThreadAndHonoursAnEarlyCancel)
{
    const QUrl urls[] = {host("wanted"), host("canceled")};
    // Atomic because the worker thread counts while this thread reads.
    std::atomic<int> answers = 0;
    QThread thread;
    QObject worker;
    worker.moveToThread(&thread);
    thread.start();

    // The application thread waits here, so the flag is set before the scheduler sees it.
    const auto submitBoth = [&] {
        for (const bool cancel : {false, true}) {
            // Takes cancel by value, since the callback runs after the loop has moved on.
            const auto onResult = [&, cancel](const VyrDownloadResult& result) {
                EXPECT_TRUE(thread.isCurrentThread());
                EXPECT_EQ(result.error, cancel ? Canceled : None);
                ++answers;
            };
            *manager->submit(urls[cancel], folder.path(), {}, onResult, Priority::Normal)
                 .cancelFlag = cancel;
        }
    };
    QMetaObject::invokeMethod(&worker, submitBoth, Qt::BlockingQueuedConnection);
    EXPECT_TRUE(waitUntil([&] { return answers == 2; }));
    thread.quit();
    // The callbacks use locals of this test, so the thread must have ended before they go out of
    // scope.
    thread.wait();
}

// Files from one server come over its kept connections: one after another over a single one, and
// never over more than run at once.
TEST_F(Downloader, FilesFromOneServerShareItsConnections)
{
    contents = noise(20'000);
    const auto connections = [this] { return server.control("file_connections")["count"].toInt(); };
    // Each file is awaited before the next is submitted, so no two requests overlap and one
    // connection is enough.
    for (int i = 0; i < 5; ++i)
        expectWhole(submit(host(QStringLiteral("one-%1").arg(i))));
    EXPECT_EQ(connections(), 1);

    // Marks where the second group starts. All twelve are submitted before the first wait, so that
    // they compete for connections.
    const qsizetype first = qsizetype(downloads.size());
    for (int i = 0; i < 12; ++i)
        submit(host(QStringLiteral("many-%1").arg(i)));
    for (qsizetype i = first; i < qsizetype(downloads.size()); ++i)
        expectWhole(downloads[i]);
    EXPECT_LE(connections(), quickRetries().maxConcurrent);
}

TEST_F(Downloader, ABatchAnswersOnceInTheOrderGiven)
{
    std::optional<VyrDownloadBatchResult> batch;
    // Empties the result for each run and checks that the batch, like a single download, does not
    // answer inside the call.
    const auto run = [&](const QList<QUrl>& urls) {
        batch.reset();
        const VyrDownloadTicket ticket = manager->batchDownload(
            urls, folder.path(), {}, [&](const auto& done) { batch = done; }, Priority::Normal);
        EXPECT_FALSE(batch);
        EXPECT_TRUE(waitUntil([&] { return batch.has_value(); }));
        return ticket;
    };

    // The invalid address gets no subscriber id, so three addresses give two ids, but it still has
    // its place in the results.
    EXPECT_THAT(run({host("a", {status(404)}), QUrl("nonsense"), host("c")}).subscriberIds,
                ElementsAre(1, 2));
    // In this batch the overall error is that of the first failed address in the given order, not
    // of the invalid one after it.
    EXPECT_EQ(batch->error, Http);
    const auto failedWith = [](auto error) { return Field(&VyrDownloadResult::error, error); };
    EXPECT_THAT(batch->results,
                ElementsAre(failedWith(Http), failedWith(InvalidArgument), failedWith(None)));

    // An empty batch has nothing to subscribe to, so its id is 0, but it still answers once, with
    // an error.
    EXPECT_EQ(run({}).subscriberId, 0U);
    EXPECT_EQ(batch->error, InvalidArgument);
}
