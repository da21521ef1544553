/*
 * Checks the rules of the downloader that need neither a server nor a disk: naming files, reading
 * HTTP headers, throttling reads and summing up a batch. Most tests walk a table of inputs and
 * expected results. Where a rule depends on time, the test passes the moment in, so ten seconds of
 * throttling are played through without waiting.
 */
#include "download/common/DownloadNaming.h"
#include "download/schedule/BatchDownloadState.h"
#include "download/transfer/HttpRules.h"
#include "download/transfer/TokenBucket.h"
#include "support/server/Wait.h"

#include <QTimeZone>

#include <gmock/gmock.h>

using namespace std::chrono_literals;
using testing::ElementsAre;

TEST(Naming, UrlKeyIgnoresOnlyWhatCannotChangeTheResource)
{
    // Scheme and host lose their case, and the fragment goes; the case of path and query stays. A
    // port is dropped only if it is the default of its own scheme, so 443 stays on http and 80 on
    // https.
    const std::pair<QString, QString> cases[] = {
        {"HTTPS://Files.Example:443/A.zip#top", "https://files.example/A.zip"},
        {"http://files.example:80/a?T=1", "http://files.example/a?T=1"},
        {"http://files.example:443/a", "http://files.example:443/a"},
        {"https://files.example:80/报", "https://files.example:80/%E6%8A%A5"},
    };
    for (const auto& [url, key] : cases)
        EXPECT_EQ(normalizedUrlKey(QUrl(url)), key);
}

TEST(Naming, AnOutsideNameBecomesOneValidFileName)
{
    const QString letters(200, 'a');
    // Names are cut to 180 characters and the extension is spared: 176 letters and `.zip` make
    // 180. An extension that is longer than 180 by itself is cut like any other text, while one of
    // exactly 180 leaves no room for the stem. Device names such as `con` are reserved on Windows
    // even with an extension; `COM10` is not one of them.
    const std::pair<QString, QString> cases[] = {
        {" report.pdf ", "report.pdf"},
        {"a\\b\\c.txt", "c.txt"},
        {"../../etc/passwd", "passwd"},
        {"a:b|c?\t.bin", "a_b_c__.bin"},
        {"archive.zip. . .", "archive.zip"},
        {"..", ""},
        {"con", "_con"},
        {"LPT9.tar.gz", "_LPT9.tar.gz"},
        {"COM10.txt", "COM10.txt"},
        {letters + ".zip", letters.left(176) + ".zip"},
        {letters, letters.left(180)},
        {"x." + letters, "x." + letters.left(178)},
        {"x." + letters.left(179), "." + letters.left(179)},
    };
    for (const auto& [hint, name] : cases)
        EXPECT_EQ(sanitizeFileName(hint), name);
}

TEST(Naming, ALongNameInAnyScriptStillFitsBesideItsPartialFiles)
{
    // A file system counts a name's bytes; the longest name beside a download is the temporary
    // one that replacing its resume data takes.
    constexpr qsizetype kNameBytes = 255;
    // These 21 bytes leave 234 for the name itself.
    const QString sidecar = ".download.json.XXXXXX";
    // Four bytes in UTF-8 but two units in a `QString`, so a cut by units could split the pair.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct {
        QString hint;
        QString extension;
    } cases[] = {
        {QString(200, QChar(0x58A8)) + ".png", ".png"},
        {QString(120, QChar(0x58A8)), ""},
        {emoji.repeated(100) + ".jpg", ".jpg"},
        {QString(70, QChar(0x58A8)) + QString(150, 'a'), ""},
    };
    for (const auto& [hint, extension] : cases) {
        const QString name = sanitizeFileName(hint);
        EXPECT_LE((name + sidecar).toUtf8().size(), kNameBytes) << name.size();
        EXPECT_TRUE(name.endsWith(extension));
        EXPECT_TRUE(hint.startsWith(name.chopped(extension.size())));
        EXPECT_FALSE(name.chopped(extension.size()).back().isHighSurrogate());
        // Guards against cutting far more than the limit asks for.
        EXPECT_GT(name.size(), extension.size() + 40);
    }
    // U+58A8 takes three bytes, so this name has 76 * 3 + 4 = 232 of the 234 bytes and must come
    // back whole; one more character would make 235.
    const QString fits = QString(76, QChar(0x58A8)) + ".png";
    EXPECT_EQ(sanitizeFileName(fits), fits);
}

TEST(Naming, ContentDispositionPrefersTheExtendedForm)
{
    // The extended form wins although it comes second. When it decodes to `../..`, which yields no
    // file name, the plain one is used. Percent signs in the plain form are not decoded.
    const std::pair<QByteArray, QString> cases[] = {
        {"attachment; filename=\"a; b.pdf\"", "a; b.pdf"},
        {"attachment; FILENAME = a%20b.pdf ; size=3", "a%20b.pdf"},
        {"attachment; filename=a.pdf; filename*=UTF-8''%E6%8A%A5%E5%91%8A.pdf", "报告.pdf"},
        {"attachment; filename*=UTF-8''..%2F..; filename=plain.txt", "plain.txt"},
        {"inline", ""},
    };
    for (const auto& [header, name] : cases)
        EXPECT_EQ(fileNameFromContentDisposition(header), name);
}

TEST(HttpRules, RetryAfterIsSecondsOrADateAndAtMostAMinute)
{
    const QDateTime now({2026, 3, 2}, {10, 0}, QTimeZone::UTC);
    // With `now` at 10:00:00, the date 10:00:07 means seven seconds and a date in the past means
    // none. An empty `wait` says that the header is to be ignored, as for a negative number or for
    // status 500.
    const struct {
        int status;
        QByteArray header;
        std::optional<std::chrono::milliseconds> wait;
    } cases[] = {
        {503, " 5 ", 5s},
        {429, "0", 0s},
        {503, "9223372036854775807", 60s},
        {503, "Mon, 02 Mar 2026 10:00:07 GMT", 7s},
        {503, "Mon, 02 Mar 2026 09:00:00 +0000", 0s},
        {503, "-1", {}},
        {503, "", {}},
        {500, "5", {}},
    };
    for (const auto& [status, header, wait] : cases)
        EXPECT_EQ(http::retryAfterMs(status, header, now), wait) << header.data();
}

TEST(HttpRules, ContentRangeMustBeWellFormed)
{
    EXPECT_EQ(http::parseContentRange("Bytes 500-999/1000")->start, 500);
    EXPECT_EQ(http::parseContentRange("bytes 500-999/1000")->total, 1000);
    EXPECT_EQ(http::parseContentRange("bytes 500-999/*")->total, -1);
    // The last total does not fit in 64 bits and is refused rather than wrapped round.
    for (const char* header : {"", "bytes */5", "items 0-1/2", "bytes 0-1/99999999999999999999"})
        EXPECT_FALSE(http::parseContentRange(header)) << header;
    EXPECT_EQ(http::parseUnsatisfiedRange("bytes */800"), 800);
    EXPECT_EQ(http::parseUnsatisfiedRange("bytes 0-1/800"), -1);
}

TEST(TokenBucket, AllowsOneBurstAndThenAMebibyteASecond)
{
    const DownloadSettings::Throttle settings;
    TokenBucket bucket(settings);
    const auto start = TokenBucket::Clock::now();
    qint64 read = 0;
    for (auto now = start; now <= start + 10s; now += 1ms) {
        const qint64 allowed = bucket.allowance(settings.replyBufferBytes, now);
        // A read is either put off or worth making; a trickle of tiny reads is not allowed.
        EXPECT_TRUE(allowed == 0 || allowed >= settings.minReadBytes);
        bucket.spend(allowed);
        read += allowed;
    }
    EXPECT_NEAR(read, settings.burstBytes + 10 * settings.rateBytesPerSecond, 25000);
    // An hour of idling saves up no more than one burst.
    EXPECT_EQ(bucket.allowance(settings.replyBufferBytes, start + 1h), settings.burstBytes);
}

TEST(BatchProgress, CountsSharesUntilEverySizeIsKnownAndSays100OnlyOnSuccess)
{
    for (const auto lastError : {VyrDownloadError::None, VyrDownloadError::Network}) {
        std::vector<int> percents;
        BatchDownloadState batch(2, [&](const auto& now) { percents.push_back(now.percent); }, {});
        // While the second size is unknown, the files count as equal shares: 50 / 2 = 25. Once
        // both are known, bytes count: 800 of 4000 is 20, so the percentage may fall. One byte
        // more is still 20 and is not reported again.
        batch.updateProgress(0, {50, 500, 1000});
        batch.updateProgress(1, {10, 300, 3000});
        batch.updateProgress(1, {10, 301, 3000});
        batch.recordResult(0, {});
        // The first file now counts in full, so 1301 of 4000 gave 32. Here all 4000 bytes are in,
        // but 100 is held back at 99 until the last result is a success.
        batch.updateProgress(1, {99, 3000, 3000});
        batch.recordResult(1, {.error = lastError});
        if (lastError == VyrDownloadError::None)
            EXPECT_THAT(percents, ElementsAre(25, 20, 32, 99, 100));
        else
            EXPECT_THAT(percents, ElementsAre(25, 20, 32, 99));
    }
}

TEST(BatchProgress, AWholeBatchOfKnownSizesEndsAtTheSumOfThoseSizes)
{
    std::vector<VyrDownloadProgress> reports;
    BatchDownloadState batch(2, [&](const auto& now) { reports.push_back(now); }, {});
    batch.updateProgress(0, {50, 500, 1000});
    // A file that another writer finished meanwhile is delivered with its own size.
    batch.updateProgress(1, {100, 3500, 3000});
    batch.recordResult(0, {});
    batch.recordResult(1, {});
    ASSERT_FALSE(reports.empty());
    // The first file counts as its full 1000 although 500 was its last report, and the second as
    // 3000 although it reported 3500.
    EXPECT_EQ(reports.back().percent, 100);
    EXPECT_EQ(reports.back().bytesReceived, 4000);
    EXPECT_EQ(reports.back().bytesTotal, 4000);
}
