/*
 * Tests the picture kit from its parts up to the whole: decoder, disk cache, source paths and
 * memory cache are called directly, then whole loads go through ImageManager. There the result's
 * source and the server's count of requests tell which stage answered: memory, an earlier download
 * or the network. The manager is one object for the process, so it is reset between tests, and it
 * takes a configuration only before its first load. Answers come through the event loop, so a test
 * starts its loads first and then waits. A restart and an exit need processes of their own, which
 * helper programs provide.
 */
#include "Pictures.h"
#include "support/BetweenTests.h"
#include "support/server/LogCapture.h"
#include "support/server/Paths.h"
#include "support/server/Wait.h"
#include "ui/imagekit/ImageDecoder.h"
#include "ui/imagekit/ImageDiskCache.h"
#include "ui/imagekit/ImageHashing.h"
#include "ui/imagekit/ImageManager.h"
#include "ui/imagekit/ImageMemoryCache.h"
#include "ui/imagekit/ImageSourcePath.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gmock/gmock.h>

#include <deque>
#include <optional>

using namespace std::chrono_literals;
using namespace test;
using testing::HasSubstr;
using testing::Not;

namespace {

// Each case configures the kit as a new process does, with a cache folder of its own.
const test::BetweenTests freshKit{[] { ImageManager::instance().resetForTests(); }};

ImageRequest sized(const QString& source, QSize target, double ratio, int mode = 1)
{
    ImageRequest request = ImageRequest::fromSource(source);
    request.targetSize = target;
    request.devicePixelRatio = ratio;
    request.aspectRatioMode = mode;
    return request;
}

/// One load through the kit, kept until its single callback.
struct Load {
    // Empty until the callback has run, so a test must wait before it looks.
    std::optional<ImageResult> result;
    // A count, so that a test can also show that a callback never ran.
    int calls = 0;
    ImageCancelToken token;

    // The returned function holds the address of this Load, which must therefore stay in place for
    // as long as an answer may still come.
    ImageCallback callback()
    {
        return [this](const ImageResult& answer) {
            ++calls;
            result = answer;
        };
    }
};

// Gives each case a configured kit and owns all loads started through it, so that callbacks and
// references to results stay valid until the case ends.
class ImageKit : public testing::Test {
protected:
    void SetUp() override
    {
        startLogging();
        ImageManager::instance().configure({.cacheRoot = root.path()});
    }

    Load& load(const ImageRequest& request, QObject* context = nullptr)
    {
        Load& started = loads.emplace_back();
        started.token = ImageManager::load(request, context, started.callback());
        // Answers must come later, through the event loop. One given inside the call would reach
        // its caller before the token had been stored.
        EXPECT_EQ(started.calls, 0) << "called back inside the load";
        return started;
    }

    const ImageResult& finish(const Load& pending)
    {
        // A macro that only records the failure is needed here, as GoogleTest's ASSERT macros
        // cannot be used in a function that returns a value. Reading `calls` after each turn is
        // enough, since callbacks run while the wait lets events through.
        EXPECT_TRUE(waitUntil([&] { return pending.calls > 0; }, 30s));
        return *pending.result;
    }

    QString picture(const QString& name, const QByteArray& bytes)
    {
        return writeFile(files.filePath(name), bytes);
    }

    // Where the disk cache puts the decoded copy for this request, whether or not it exists yet. A
    // local file's key changes when the file is rewritten, so the path holds for the file as it is
    // at the time of the call.
    QString variantOf(const ImageRequest& request) const
    {
        return ImageDiskCache::variantPath(root.path(), request.cacheKey());
    }

    QDir root{scratchFolder()};
    QDir files{scratchFolder()};
    // A deque does not move its elements when it grows at the end. The callbacks hold addresses of
    // these, and load() and finish() return references to them, all of which a vector would break.
    std::deque<Load> loads;
};

}

TEST(ImageDecoder, FitsCoversOrStretchesToThePhysicalTargetAndNeverEnlarges)
{
    const QDir folder(scratchFolder());
    const QString large =
        writeFile(folder.filePath("large.jpg"), encoded(twoTone({4000, 3000}), "jpeg"));
    const QString small =
        writeFile(folder.filePath("small.png"), encoded(twoTone({100, 100}), "png"));
    // The large picture has a physical target of 300 × 300. Fitting scales by 300/4000 to 300 ×
    // 225, while covering scales by 300/3000 to 400 × 300 and crops to 300 × 300. The small
    // picture lies below its target of 200 × 200 and keeps its size in all three modes.
    const struct {
        QString path;
        int mode;
        QSize decoded;
    } cases[] = {
        {large, Qt::KeepAspectRatio, {300, 225}},
        {large, Qt::KeepAspectRatioByExpanding, {300, 300}},
        {large, Qt::IgnoreAspectRatio, {300, 300}},
        {small, Qt::KeepAspectRatio, {100, 100}},
        {small, Qt::KeepAspectRatioByExpanding, {100, 100}},
        {small, Qt::IgnoreAspectRatio, {100, 100}},
    };
    for (const auto& [path, mode, decoded] : cases) {
        const double ratio = path == large ? 1.5 : 1.0;
        // A pixel limit of 0 refuses nothing: the 12 million pixels of the large picture pass.
        const ImageDecoder::Output output =
            ImageDecoder::decode(path, sized(path, {200, 200}, ratio, mode), 0);
        ASSERT_TRUE(output.error.isEmpty()) << output.error.toStdString();
        EXPECT_EQ(output.image.size(), decoded) << path.toStdString() << " mode " << mode;
        EXPECT_EQ(output.image.devicePixelRatio(), ratio);
        // The natural size is that of the file, before scaling or cropping.
        EXPECT_EQ(output.naturalSize, path == large ? QSize(4000, 3000) : QSize(100, 100));
    }

    // Covering decodes at 400 × 300 and keeps the middle: the red quarter loses 50 pixels.
    const QImage covered = ImageDecoder::decode(large, sized(large, {200, 200}, 1.5, 2), 0).image;
    // Red reaches to x = 100 of 400 before the crop and to x = 50 after it, so 25 is red and 75
    // blue. A crop that kept the left edge would leave 75 red. JPEG does not keep colours exactly,
    // hence the bounds instead of equal values.
    EXPECT_GT(covered.pixelColor(25, 150).red(), 200);
    EXPECT_GT(covered.pixelColor(75, 150).blue(), 200);
    // This is the size to decode at, before the crop to 300 × 300.
    EXPECT_EQ(ImageDecoder::decodeSize({4000, 3000}, {300, 300}, 2), QSize(400, 300));
}

TEST(ImageDecoder, RefusesHugeAndEmptyPicturesBeforeDecoding)
{
    const QDir folder(scratchFolder());
    const QString bomb = writeFile(folder.filePath("bomb.png"), decompressionBomb());
    const QString words = writeFile(folder.filePath("words.png"), garbage());
    const struct {
        QString path;
        std::string error;
    } cases[] = {
        {bomb, "exceeds decode pixel limit: 110000000 > 104857600"},
        {words, "cannot read image"},
    };
    for (const auto& [path, error] : cases) {
        // The limit is 100 × 1024 × 1024 pixels. The bomb's 110 million exceed it, so the picture
        // is refused by its dimensions, and the message names both numbers.
        const ImageDecoder::Output output =
            ImageDecoder::decode(path, ImageRequest::fromSource(path), 104857600);
        EXPECT_TRUE(output.image.isNull());
        EXPECT_THAT(output.error.toStdString(), HasSubstr(error));
    }
}

TEST(ImageDecoder, KeepsOpaquePicturesAsRgbAndRoundsInPhysicalPixels)
{
    // The format has an alpha channel, but no pixel uses it, so nothing is lost by dropping it.
    QImage opaque(40, 40, QImage::Format_ARGB32);
    opaque.fill(Qt::green);
    EXPECT_EQ(ImageDecoder::normalizeFormat(opaque).format(), QImage::Format_RGB32);
    QImage holed = opaque;
    // Only the very last pixel is transparent, so a check that stopped early or looked at samples
    // would miss it.
    holed.setPixelColor(39, 39, QColor(0, 0, 0, 0));
    EXPECT_EQ(ImageDecoder::normalizeFormat(holed).format(), QImage::Format_ARGB32_Premultiplied);

    // A radius of 8 at ratio 2 clips 16 pixels: (4, 4) lies outside that arc, inside one of 8.
    const QString path = writeFile(QDir(scratchFolder()).filePath("square.png"),
                                   encoded(opaque.convertToFormat(QImage::Format_RGB32), "png"));
    // 20 × 20 at ratio 2 is exactly the picture's 40 × 40, so no scaling blurs the corner under
    // test.
    ImageRequest rounded = sized(path, {20, 20}, 2.0);
    rounded.cornerRadius = 8;
    const QImage clipped = ImageDecoder::decode(path, rounded, 0).image;
    EXPECT_EQ(clipped.format(), QImage::Format_ARGB32_Premultiplied);
    // An arc of 16 has its centre at (16, 16), about 16.3 from the middle of pixel (4, 4), so that
    // pixel falls just outside. The edge is smoothed, so a little alpha may remain: the bound is
    // 64 and not 0.
    EXPECT_LT(clipped.pixelColor(4, 4).alpha(), 64);
    EXPECT_EQ(clipped.pixelColor(20, 20).alpha(), 255);

    // A radius of 100 is far more than a picture 20 pixels high can take. The ends must become
    // round while the middle stays whole.
    const QImage capsule = ImageDecoder::applyCornerRadius(twoTone({40, 20}), 100);
    EXPECT_LT(capsule.pixelColor(1, 1).alpha(), 64);
    EXPECT_EQ(capsule.pixelColor(20, 10).alpha(), 255);
}

TEST(ImageDiskCache, StoresPhotographsAsJpegAndEverythingElseAsPng)
{
    const QImage opaque = ImageDecoder::normalizeFormat(twoTone({8, 8}));
    QImage translucent(8, 8, QImage::Format_ARGB32_Premultiplied);
    translucent.fill(Qt::transparent);
    // JPEG is used only for an opaque picture whose source was a photograph's format. A
    // translucent one needs PNG even from a JPEG source, since JPEG has no alpha; opaque PNG and
    // GIF sources stay lossless.
    const struct {
        QImage image;
        QByteArray source;
        QByteArray stored;
    } cases[] = {
        {opaque, "webp", "jpeg"}, {opaque, "heic", "jpeg"},     {opaque, "jpeg", "jpeg"},
        {opaque, "png", "png"},   {translucent, "jpeg", "png"}, {opaque, "gif", "png"},
    };
    for (const auto& [image, source, stored] : cases)
        EXPECT_EQ(ImageDiskCache::variantFormat(image, source), stored) << source.constData();

    const QString root = scratchFolder().c_str();
    ASSERT_TRUE(ImageDiskCache::storeVariant(root, "key", opaque, "jpeg"));
    QImage read;
    ASSERT_TRUE(ImageDiskCache::lookupVariant(root, "key", &read));
    EXPECT_EQ(read.size(), opaque.size());
    EXPECT_EQ(read.format(), QImage::Format_RGB32);
    // The file is named by the hash of its key alone, with no suffix, so the name does not tell
    // how the variant was encoded.
    EXPECT_EQ(QFileInfo(ImageDiskCache::variantPath(root, "key")).fileName(), sha256Hex("key"));

    // Put where the variant for this key belongs, so the lookup finds a file but cannot decode it.
    writeFile(ImageDiskCache::variantPath(root, "broken"), garbage());
    QString error;
    EXPECT_FALSE(ImageDiskCache::lookupVariant(root, "broken", &read, &error));
    EXPECT_THAT(error.toStdString(), HasSubstr("failed to read variant"));
    // A failed lookup reports its error and leaves the broken file where it is.
    EXPECT_TRUE(QFile::exists(ImageDiskCache::variantPath(root, "broken")));
}

TEST(ImageSource, PrefersTheSharpestSiblingAndKeysByCanonicalSource)
{
    const QDir folder(scratchFolder());
    // One byte of text will do for each file, since only names are compared here and nothing is
    // decoded.
    for (const char* name : {"icon.png", "icon@2x.png", "icon@3x.png", "badge@2x.png", "plain"})
        writeFile(folder.filePath(name), "x");
    // A plain name moves on to its densest sibling, here @3x ahead of @2x. A name that already
    // carries a density, one without siblings and one that does not exist come back as given.
    const struct {
        QString given;
        QString resolved;
    } files[] = {
        {"icon.png", "icon@3x.png"},
        {"badge@2x.png", "badge@2x.png"},
        {"plain", "plain"},
        {"none.png", "none.png"},
    };
    for (const auto& [given, resolved] : files)
        EXPECT_EQ(localPathOf(QUrl::fromLocalFile(folder.filePath(given))),
                  folder.filePath(resolved));

    const auto key = [](const QString& source) {
        return ImageRequest::fromSource(source).cacheKey();
    };
    EXPECT_EQ(key(":/Lumiaro/a.png"), key("qrc:/Lumiaro/a.png"));
    // Scheme and host are compared in lower case, and the default port and the fragment are
    // dropped. The query stays, as the check on `?v=2` shows, because it may name another picture.
    EXPECT_EQ(key("HTTPS://Pictures.Test:443/a.png#top"), key("https://pictures.test/a.png"));
    EXPECT_EQ(key("http://pictures.test:80/a.png"), key("http://pictures.test/a.png"));
    EXPECT_NE(key("https://pictures.test/a.png?v=2"), key("https://pictures.test/a.png"));
    // Without a target the key holds -1x-1, the value of a default QSize.
    EXPECT_EQ(key("https://pictures.test/a.png"),
              sha256Hex("https://pictures.test/a.png|-1x-1|1|0.000"));
    // An address's escapes are part of the key as they are, whatever the fields after them.
    EXPECT_EQ(sized("https://pictures.test/a%2Fb.png?sig=ab%2Bcd%3D", {10, 10}, 1).cacheKey(),
              sha256Hex("https://pictures.test/a%2Fb.png?sig=ab%2Bcd%3D|10x10|1|0.000"));
    // Were the key filled in by chained QString::arg calls, the `%2` in `%2F` would pass for a
    // place marker. With a width of 100, `a%2Fb` would become `a100Fb`, and two addresses would
    // share one key.
    EXPECT_NE(sized("https://pictures.test/a%2Fb.png", {100, 100}, 1).cacheKey(),
              sized("https://pictures.test/a100Fb.png", {100, 100}, 1).cacheKey());
    EXPECT_NE(sized("https://pictures.test/a.png", {10, 10}, 1).cacheKey(),
              sized("https://pictures.test/a.png", {20, 20}, 1).cacheKey());
    EXPECT_EQ(sized("/x.png", {10, 10}, 1.5).physicalSize(), QSize(15, 15));

    const QString file = writeFile(folder.filePath("changing.png"), "one");
    const QString before = key(file);
    // The new text differs in length too, so the change shows even when both writes carry the same
    // time.
    writeFile(file, "two, longer");
    EXPECT_NE(key(file), before) << "a rewritten file kept its key";
}

TEST(ImageMemoryCache, EvictsTheLeastRecentAndSkipsWhatCannotFit)
{
    startLogging();
    const ImageResult picture{.image = QImage(100, 100, QImage::Format_RGB32)};
    const qint64 bytes = picture.image.sizeInBytes();
    // Each picture takes 100 × 100 × 4 = 40,000 bytes, so the cache holds exactly three.
    ImageMemoryCache cache(3 * bytes);
    for (const char* key : {"a", "b", "c"})
        cache.insert(key, picture);
    // The lookup also makes `a` the most recently used. That leaves `b` as the oldest when `d`
    // needs room.
    EXPECT_TRUE(cache.lookup("a"));
    cache.insert("d", picture);
    EXPECT_FALSE(cache.lookup("b")) << "not the least recent was evicted";
    EXPECT_TRUE(cache.lookup("a"));
    EXPECT_LE(cache.currentBytes(), cache.maxBytes());

    // 200 × 200 pixels take 160,000 bytes, more than the whole limit of 120,000. Such a picture is
    // passed over without pushing others out.
    cache.insert("huge", {.image = QImage(200, 200, QImage::Format_RGB32)});
    cache.insert("failed", {.error = ImageError::DecodeFailed});
    // Still `a`, `c` and `d`: neither the oversized picture nor the failed result, which has no
    // image, was added.
    EXPECT_EQ(cache.count(), 3);
    cache.remove("a");
    EXPECT_EQ(cache.count(), 2);

    const std::string log = logText();
    EXPECT_THAT(log, HasSubstr("mutation reason=insert-and-evict"));
    EXPECT_THAT(log, HasSubstr("mutation reason=oversized-skip"));
    EXPECT_THAT(log, HasSubstr("mutation reason=remove"));
}

TEST(ImageMemoryCache, HandsWhatLeavesItToTheReleaserOnceUnlocked)
{
    startLogging();
    const auto picture = [] {
        return ImageResult{.image = QImage(100, 100, QImage::Format_RGB32)};
    };
    // Each call makes an image with a cache key of its own. The keys therefore tell which picture
    // left, even for two stored under the same name.
    const ImageResult a = picture(), b = picture(), c = picture(), b2 = picture();
    const qint64 bytes = a.image.sizeInBytes();
    ImageMemoryCache cache(2 * bytes);
    QList<qint64> released;
    // Stays at -1 when the releaser is not called, which no real byte count could be mistaken for.
    qint64 bytesWhenReleased = -1;
    cache.setReleaser([&](QList<QImage> pictures) {
        bytesWhenReleased = cache.currentBytes(); // would never return under the cache's lock
        for (const QImage& image : pictures)
            released.append(image.cacheKey());
    });

    // The steps share one cache with room for two and build on each other, so their order matters.
    // `c` pushes out `a`, the oldest; `b2` replaces `b` under the same key, which hands over the
    // old picture and leaves the bytes as they were; removing `c` a second time finds nothing.
    const struct {
        std::function<void()> change;
        QList<qint64> leaving;
        qint64 bytesAfter;
    } cases[] = {
        {[&] { cache.insert("a", a); }, {}, bytes},
        {[&] { cache.insert("b", b); }, {}, 2 * bytes},
        {[&] { cache.insert("c", c); }, {a.image.cacheKey()}, 2 * bytes},
        {[&] { cache.insert("b", b2); }, {b.image.cacheKey()}, 2 * bytes},
        {[&] { cache.remove("c"); }, {c.image.cacheKey()}, bytes},
        {[&] { cache.remove("c"); }, {}, bytes},
    };
    int step = 0;
    for (const auto& [change, leaving, bytesAfter] : cases) {
        released.clear();
        bytesWhenReleased = -1;
        change();
        EXPECT_EQ(released, leaving) << "step " << step;
        // When nothing leaves, the releaser must not be called at all, not even with an empty
        // list. When something does, it must already see the reduced byte count.
        EXPECT_EQ(bytesWhenReleased, leaving.isEmpty() ? -1 : bytesAfter) << "step " << step;
        EXPECT_EQ(cache.currentBytes(), bytesAfter) << "step " << step;
        ++step;
    }
    EXPECT_EQ(cache.lookup("b")->image.cacheKey(), b2.image.cacheKey());
}

TEST_F(ImageKit, LocalPicturesArriveLaterAtTheAskedSizeThenFromMemory)
{
    const QString path = picture("large.jpg", encoded(twoTone({4000, 3000}), "jpeg"));
    const ImageResult& fitted = finish(load(sized(path, {200, 200}, 1.5)));
    ASSERT_TRUE(fitted.succeeded());
    EXPECT_EQ(fitted.image.size(), QSize(300, 225));
    EXPECT_EQ(fitted.image.devicePixelRatio(), 1.5);
    EXPECT_EQ(fitted.source, ImageSource::Local);
    EXPECT_EQ(fitted.naturalSize, QSize(4000, 3000));
    EXPECT_EQ(fitted.localPath, path);

    // Only the mode differs from the first request, yet the fitted picture must not answer it.
    const ImageResult& covered = finish(load(sized(path, {200, 200}, 1.5, 2)));
    EXPECT_EQ(covered.image.size(), QSize(300, 300));

    // Source, size, ratio and mode are those of the first load, so its picture comes back from
    // memory in the size it was decoded to.
    const ImageResult& again = finish(load(sized(path, {200, 200}, 1.5)));
    EXPECT_EQ(again.source, ImageSource::Memory);
    EXPECT_EQ(again.image.size(), QSize(300, 225));
}

TEST_F(ImageKit, RefusalsAndFailuresArriveThroughTheEventLoop)
{
    const QString bomb = picture("bomb.png", decompressionBomb());
    const QString words = picture("words.png", garbage());
    // The empty and the FTP source are refused for what they are. The other three are accepted as
    // local paths and fail at the decoding, the absent file included.
    const struct {
        QString source;
        ImageError error;
    } cases[] = {
        {"", ImageError::Refused},
        {"ftp://pictures.test/a.png", ImageError::Refused},
        {files.filePath("absent.png"), ImageError::DecodeFailed},
        {bomb, ImageError::DecodeFailed},
        {words, ImageError::DecodeFailed},
    };
    for (const auto& [source, error] : cases) {
        const ImageResult& result = finish(load(ImageRequest::fromSource(source)));
        EXPECT_EQ(result.error, error) << source.toStdString();
        EXPECT_TRUE(result.image.isNull());
    }

    std::optional<ImageResult> offThread;
    // A load from another thread must be refused, yet its caller still has to get an answer.
    QThread* worker = QThread::create([&] {
        ImageManager::load(ImageRequest::fromSource(words), nullptr,
                           [&](const ImageResult& result) { offThread = result; });
    });
    worker->start();
    // The worker runs no event loop and has ended before the wait for the answer begins, so the
    // refusal cannot depend on that thread living on.
    ASSERT_TRUE(worker->wait());
    delete worker;
    ASSERT_TRUE(waitUntil([&] { return offThread.has_value(); }));
    EXPECT_EQ(offThread->error, ImageError::Refused);

    const std::string log = logText();
    EXPECT_THAT(log, HasSubstr("ImageManager::load must be called on the GUI thread"));
    EXPECT_THAT(log, HasSubstr("ImageKit accepts HTTP(S), qrc, file URLs and local paths"));
    EXPECT_THAT(log, HasSubstr("exceeds decode pixel limit"));
}

TEST_F(ImageKit, RemotePicturesDownloadOnceThenComeFromMemoryAndAfterARestartFromDisk)
{
    LocalServer server;
    const QUrl url = hostPicture(server, "photo.jpg", encoded(twoTone({1920, 1080}), "jpeg"));
    const ImageRequest request = sized(url.toString(), {480, 270}, 1.0);
    Load& first = load(request);
    // Started before any event is handled, so the first load is still under way and this one can
    // join it instead of downloading again.
    Load& second = load(request);
    const ImageResult& one = finish(first);
    const ImageResult& two = finish(second);
    ASSERT_TRUE(one.succeeded());
    EXPECT_EQ(one.source, ImageSource::Network);
    EXPECT_EQ(one.image.size(), QSize(480, 270));
    // Equal cache keys mean that both callers share one decoded picture, not two with equal
    // pixels.
    EXPECT_EQ(two.image.cacheKey(), one.image.cacheKey()) << "the callers got two pictures";
    EXPECT_EQ(requestsFor(server, "photo.jpg"), 1);
    EXPECT_THAT(logText(), HasSubstr("subscriberCount=2"));

    EXPECT_EQ(finish(load(request)).source, ImageSource::Memory);

    // The same address at another size is a picture of its own, from the file already fetched.
    const ImageResult& other = finish(load(sized(url.toString(), {96, 54}, 1.0)));
    EXPECT_EQ(other.source, ImageSource::DownloadedBefore);
    EXPECT_EQ(other.image.size(), QSize(96, 54));

    // The variant may be written after the callers have their answer. The restarted program needs
    // it on the disk, so its file is awaited first.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(variantOf(request)); }));
    const QString caFile = server.caFile();
    // With the server gone no download can succeed, so the new process can take the picture only
    // from the cache folder it shares with this one.
    server.kill();
    QProcess restarted;
    // The folder, address and size are those of the first request, so the new process arrives at
    // the same cache key.
    restarted.start((buildFolder() / "tests/ui/imagekit/image_once").c_str(),
                    {root.path(), url.toString(), caFile, "480", "270"});
    ASSERT_TRUE(restarted.waitForFinished(30000));
    EXPECT_EQ(restarted.readAllStandardOutput().toStdString(), "source=2 error=0 size=480x270\n")
        << "the restarted program did not take the picture from disk";
}

TEST(ImageKitExit, ADecodeStillRunningEndsBeforeTheApplication)
{
    // A decode that scaled on the application's threads after the application had ended
    // crashed the program now and then as it exited. A picture this large takes a while to
    // decode, however small its file.
    const QDir folder(scratchFolder());
    const QString path =
        writeFile(folder.filePath("large.png"), encoded(twoTone({6000, 4000}), "png"));
    QProcess program;
    program.start((buildFolder() / "tests/ui/imagekit/image_exit").c_str(),
                  {folder.filePath("cache"), path});
    // The helper gives up after five tries of about ten seconds each, so a minute outlasts it.
    ASSERT_TRUE(program.waitForFinished(60000));
    // A crash shows as another exit status. Exit code 2 means that the helper saw no decode
    // running, and 3 that one was still at work after the kit's own exit routine.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

TEST_F(ImageKit, RemoteGarbageAMissingFileAndABombEachFail)
{
    LocalServer server;
    // The three fail at different stages: the garbage arrives but cannot be decoded, the missing
    // file never arrives, and the bomb arrives and is refused for its pixel count.
    const struct {
        QUrl url;
        ImageError error;
    } cases[] = {
        {hostPicture(server, "words.jpg", garbage()), ImageError::DecodeFailed},
        {missingPicture(server, "gone.jpg"), ImageError::DownloadFailed},
        {hostPicture(server, "bomb.png", decompressionBomb()), ImageError::DecodeFailed},
    };
    for (const auto& [url, error] : cases) {
        const ImageResult& result = finish(load(ImageRequest::fromSource(url.toString())));
        EXPECT_EQ(result.error, error) << url.toString().toStdString();
        EXPECT_TRUE(result.image.isNull());
    }
    EXPECT_THAT(logText(), HasSubstr("download failed key="));
}

TEST_F(ImageKit, ADownloadThatIsNoPictureIsFetchedAgainByTheNextLoad)
{
    // An error page served as the picture, then the picture itself once the server is right.
    LocalServer server;
    const QUrl url = hostPicture(server, "avatar.png", garbage());
    const ImageRequest request = ImageRequest::fromSource(url.toString());
    EXPECT_EQ(finish(load(request)).error, ImageError::DecodeFailed);
    // The same name is hosted again, so the address and with it the request's key stay the same
    // while the content becomes a real picture.
    hostPicture(server, "avatar.png", encoded(twoTone({16, 16}), "png"));
    const ImageResult& again = finish(load(request));
    EXPECT_TRUE(again.succeeded());
    EXPECT_EQ(again.source, ImageSource::Network);
    // One request for each load: had the garbage been kept as a good download, the second load
    // would have failed on it without asking the server.
    EXPECT_EQ(requestsFor(server, "avatar.png"), 2);

    // A sound picture over the pixel limit stays where it is: a new download would not help.
    const QUrl bomb = hostPicture(server, "bomb.png", decompressionBomb());
    const ImageRequest large = ImageRequest::fromSource(bomb.toString());
    EXPECT_EQ(finish(load(large)).error, ImageError::DecodeFailed);
    EXPECT_EQ(finish(load(large)).error, ImageError::DecodeFailed);
    // Both loads failed, but the second one worked from the file that the first had fetched.
    EXPECT_EQ(requestsFor(server, "bomb.png"), 1);

    // An animated picture decodes well though it is never stored: its download stays, for the
    // label that plays it from there.
    const QUrl gif = hostPicture(server, "blink.gif", blinkingGif());
    const ImageResult& animated = finish(load(ImageRequest::fromSource(gif.toString())));
    ASSERT_TRUE(animated.succeeded());
    EXPECT_TRUE(animated.animated);
    // The download has to remain even though no variant is made from it, because `localPath`
    // points at it.
    EXPECT_TRUE(QFile::exists(animated.localPath));
    EXPECT_EQ(finish(load(ImageRequest::fromSource(gif.toString()))).source, ImageSource::Memory);
    EXPECT_EQ(requestsFor(server, "blink.gif"), 1);
}

TEST_F(ImageKit, CancelledCallersAndDeadContextsAreSkippedAndTheConfigurationCloses)
{
    LocalServer server;
    const QUrl url = hostPicture(server, "card.png", encoded(twoTone({64, 64}), "png"));
    const ImageRequest request = ImageRequest::fromSource(url.toString());
    // All three loads join one download. The cancelling and the deletion happen before any event
    // is handled, so no answer can have come before them.
    Load& cancelled = load(request);
    Load& kept = load(request);
    auto context = std::make_unique<QObject>();
    Load& orphaned = load(request, context.get());
    cancelled.token.cancel();
    context.reset();
    EXPECT_TRUE(finish(kept).succeeded());
    // The other callbacks would be due about when the kept one ran. The extra time lets a wrong
    // late call show before the counts are checked.
    runEventsFor(50ms);
    EXPECT_EQ(cancelled.calls, 0);
    EXPECT_EQ(orphaned.calls, 0);
    // The death of the context ends the load for its token as well, though its callback never ran.
    EXPECT_TRUE(orphaned.token.isFinished());

    // Nobody waits for this one any more: the pipeline stops before it downloads.
    auto gone = std::make_unique<QObject>();
    const QUrl unwanted = hostPicture(server, "unwanted.png", encoded(twoTone({8, 8}), "png"));
    load(ImageRequest::fromSource(unwanted.toString()), gone.get());
    // The only caller goes before the pipeline has had a turn, so the request finds no one left to
    // serve.
    gone.reset();
    ASSERT_TRUE(
        waitUntil([] { return logText().find("no active subscribers") != std::string::npos; }));
    EXPECT_EQ(requestsFor(server, "unwanted.png"), 0);

    // The loads above have closed the configuration, so this call must change nothing and only
    // leave a message in the log.
    ImageManager::instance().configure({.memoryLimitBytes = 1});
    const std::string log = logText();
    EXPECT_THAT(log, HasSubstr("callback suppressed id="
                               + std::to_string(cancelled.token.requestId()) + ", cancelled=1"));
    EXPECT_THAT(log, HasSubstr("configuration rejected after first request"));
}

TEST_F(ImageKit, AnimatedPicturesAreNeverStoredAsVariants)
{
    // Replaces the configuration from SetUp, which is still possible because this case has not
    // loaded anything yet.
    ImageManager::instance().configure({.cacheRoot = root.path(), .decodeThreads = 1});
    const QString gif = picture("blink.gif", blinkingGif());
    const QString png = picture("still.png", encoded(twoTone({8, 8}), "png"));
    const ImageResult& animated = finish(load(ImageRequest::fromSource(gif)));
    ASSERT_TRUE(animated.succeeded());
    EXPECT_TRUE(animated.animated);
    EXPECT_EQ(animated.localPath, gif);
    // Loaded after the GIF so that its variant can serve as a mark: once that file exists, the
    // GIF's turn is over.
    finish(load(ImageRequest::fromSource(png)));
    // One decode thread works in order: the still picture's variant comes after the GIF's would.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(variantOf(ImageRequest::fromSource(png))); }));
    // Checked only after the wait above; earlier, a missing file could simply mean that it had not
    // been written yet.
    EXPECT_FALSE(QFile::exists(variantOf(ImageRequest::fromSource(gif))));
}
