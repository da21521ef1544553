#include "Pictures.h"
#include "support/server/LogCapture.h"
#include "support/server/Paths.h"
#include "support/server/Wait.h"
#include "ui/cache/BubblePixmapCache.h"
#include "ui/imagekit/LegacyImageDiskCache.h"
#include "ui/imagekit/LegacyImageLoader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QWidget>

#include <gmock/gmock.h>

#include <optional>

using namespace std::chrono_literals;
using namespace test;
using testing::ElementsAre;
using testing::HasSubstr;
using uiutils::LegacyImageLoader;
using Cache = LegacyImageDiskCache;

namespace {

constexpr qint64 kMebibyte = 1 << 20;

/// A sparse file of `size` bytes, last used at `modified`.
void putSparse(const QString& path, qint64 size, const QDateTime& modified)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

qint64 folderBytes(const QString& path)
{
    qint64 total = 0;
    for (const QFileInfo& file : QDir(path).entryInfoList(QDir::Files))
        total += file.size();
    return total;
}

/// What one call of a legacy loader answered, if it answered.
struct Answer {
    std::optional<QPixmap> pixmap;
    std::optional<LegacyImageLoader::Result> result;
    int calls = 0;

    std::function<void(const QPixmap&)> onPixmap()
    {
        return [this](const QPixmap& answer) {
            ++calls;
            pixmap = answer;
        };
    }
    std::function<void(const LegacyImageLoader::Result&)> onResult()
    {
        return [this](const LegacyImageLoader::Result& answer) {
            ++calls;
            result = answer;
        };
    }
    bool arrived() const { return calls > 0; }
};

}

TEST(LegacyImageDiskCache, NamesFilesByTheAddressAsGivenAndByTheDisplaySize)
{
    const QString url = "https://pictures.test/Card.png";
    EXPECT_EQ(Cache::keyFor(url).size(), 64);
    EXPECT_EQ(Cache::keyFor(url), Cache::keyFor(url));
    EXPECT_NE(Cache::keyFor(url), Cache::keyFor(url.toLower()));
    const struct {
        QSize size;
        double dpr;
        QString suffix;
    } cases[] = {
        {{400, 200}, 2.0, "_400x200_2.0.scaled"},
        {{400, 200}, 1.5, "_400x200_1.5.scaled"},
        {{0, 200}, 1.0, ""},
    };
    for (const auto& [size, dpr, suffix] : cases) {
        const QString path = Cache::scaledPath(url, size, dpr);
        if (suffix.isEmpty())
            EXPECT_TRUE(path.isEmpty());
        else
            EXPECT_EQ(QFileInfo(path).fileName(), Cache::keyFor(url) + suffix);
    }
    EXPECT_EQ(QFileInfo(Cache::dataPath(url)).fileName(), Cache::keyFor(url) + ".img");
    EXPECT_TRUE(Cache::dataPath("").isEmpty());
}

TEST(LegacyImageDiskCache, RemovesEmptyOrUndecodableFilesAndEncodesByAlpha)
{
    startLogging();
    ASSERT_TRUE(Cache::ensureRoot());
    QByteArray bytes;
    QPixmap pixmap;
    writeFile(Cache::dataPath("https://pictures.test/empty"), {});
    EXPECT_FALSE(Cache::loadData("https://pictures.test/empty", &bytes));
    EXPECT_FALSE(QFile::exists(Cache::dataPath("https://pictures.test/empty")));
    writeFile(Cache::dataPath("https://pictures.test/empty"), {});
    EXPECT_FALSE(Cache::loadPixmap("https://pictures.test/empty", &pixmap));
    EXPECT_FALSE(QFile::exists(Cache::dataPath("https://pictures.test/empty")));
    Cache::saveData("https://pictures.test/words", garbage());
    EXPECT_FALSE(Cache::loadPixmap("https://pictures.test/words", &pixmap));
    EXPECT_FALSE(QFile::exists(Cache::dataPath("https://pictures.test/words")));

    const std::string log = logText();
    EXPECT_THAT(log, HasSubstr("LegacyImageDiskCache data empty, remove"));
    EXPECT_THAT(log, HasSubstr("LegacyImageDiskCache decode failed, remove"));
    EXPECT_THAT(log, HasSubstr("bytes=0"));

    QPixmap translucent(8, 8);
    translucent.fill(Qt::transparent);
    const QPixmap opaque = QPixmap::fromImage(twoTone({8, 8}));
    const struct {
        QPixmap pixmap;
        QByteArray format;
    } cases[] = {{translucent, "png"}, {opaque, "jpeg"}};
    for (const auto& [picture, format] : cases) {
        Cache::saveScaled("https://pictures.test/" + format, picture, {8, 8}, 1.0);
        QFile file(Cache::scaledPath("https://pictures.test/" + format, {8, 8}, 1.0));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QImageReader(&file).format(), format);
        QPixmap read;
        EXPECT_TRUE(Cache::loadScaled("https://pictures.test/" + format, {8, 8}, 1.0, &read));
        EXPECT_EQ(read.size(), QSize(8, 8));
    }
}

TEST(LegacyImageDiskCache, TrimsAFolderOverOneGibibyteLeastRecentlyUsedFirst)
{
    ASSERT_TRUE(Cache::ensureRoot());
    const QDir root(Cache::rootPath());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // 1.2 GiB in six files, the first the oldest.
    for (int i = 0; i < 6; ++i)
        putSparse(root.filePath(QString("old%1.img").arg(i)), 205 * kMebibyte,
                  now.addSecs(-3600 + i * 60));
    const QString read = "https://pictures.test/read-before";
    writeFile(Cache::dataPath(read), encoded(twoTone({4, 4}), "png"));
    QFile readFile(Cache::dataPath(read));
    ASSERT_TRUE(readFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(readFile.setFileTime(now.addSecs(-7200), QFileDevice::FileModificationTime));
    readFile.close();
    QByteArray bytes;
    ASSERT_TRUE(Cache::loadData(read, &bytes));

    Cache::saveData("https://pictures.test/new", encoded(twoTone({4, 4}), "png"));
    EXPECT_LE(folderBytes(root.path()), Cache::kLimitBytes);
    EXPECT_FALSE(root.exists("old0.img")) << "the oldest file stayed";
    EXPECT_TRUE(root.exists("old5.img")) << "the newest file went";
    EXPECT_TRUE(QFile::exists(Cache::dataPath(read))) << "a file read just now went";
    EXPECT_TRUE(QFile::exists(Cache::dataPath("https://pictures.test/new")));
}

TEST(LegacyImageDiskCache, SkipsSavesWhenItsFolderCannotBeMade)
{
    startLogging();
    const QString root = Cache::rootPath();
    // The cases before this one made the folder.
    QDir(root).removeRecursively();
    writeFile(root, "a file where the folder belongs");
    Cache::saveData("https://pictures.test/a.png", encoded(twoTone({4, 4}), "png"));
    QByteArray bytes;
    EXPECT_FALSE(Cache::loadData("https://pictures.test/a.png", &bytes));
    EXPECT_THAT(logText(), HasSubstr("LegacyImageDiskCache save skipped: cannot create dir="));
    // The cases after this one need the folder again.
    QFile::remove(root);
}

TEST(LegacyImageLoader, TellsRemoteFromLocalAndOpensFileAddresses)
{
    const struct {
        QString source;
        bool remote;
    } cases[] = {
        {"HTTPS://pictures.test/a.png", true},
        {"http://pictures.test/a.png", true},
        {"file:///tmp/a.png", false},
        {":/Lumiaro/a.png", false},
    };
    for (const auto& [source, remote] : cases)
        EXPECT_EQ(LegacyImageLoader::isRemote(source), remote) << source.toStdString();

    const QString path =
        writeFile(QDir(scratchFolder()).filePath("wide.png"), encoded(twoTone({1000, 500}), "png"));
    for (const QString& source : {path, QUrl::fromLocalFile(path).toString()}) {
        Answer plain;
        LegacyImageLoader::loadPixmap(nullptr, source, plain.onPixmap());
        ASSERT_TRUE(plain.arrived()) << "a local picture did not arrive at once";
        EXPECT_EQ(plain.pixmap->size(), QSize(1000, 500)) << source.toStdString();

        Answer covering;
        LegacyImageLoader::loadBackgroundPixmap(nullptr, source, {100, 100}, 2.0,
                                                covering.onPixmap());
        ASSERT_TRUE(covering.arrived());
        EXPECT_EQ(covering.pixmap->size(), QSize(400, 200));
        EXPECT_FALSE(LegacyImageLoader::loadLocalCached(source).isNull());
    }
    Answer empty, emptyBackground;
    LegacyImageLoader::loadPixmap(nullptr, "", empty.onPixmap());
    LegacyImageLoader::loadBackgroundPixmap(nullptr, "", {10, 10}, 1.0, emptyBackground.onPixmap());
    ASSERT_TRUE(empty.arrived() && emptyBackground.arrived());
    EXPECT_TRUE(empty.pixmap->isNull());
    EXPECT_TRUE(emptyBackground.pixmap->isNull());
}

TEST(LegacyImageLoader, AMessageAddressNeverReadsALocalFile)
{
    const QString secret =
        writeFile(QDir(scratchFolder()).filePath("secret.png"), encoded(twoTone({4, 4}), "png"));
    QObject context;
    for (const QString& address :
         {QUrl::fromLocalFile(secret).toString(), secret, QString("ftp://pictures.test/a.png")}) {
        Answer answer;
        EXPECT_FALSE(LegacyImageLoader::loadWithResult(address, &context, answer.onResult()))
            << address.toStdString();
        runEventsFor(20ms);
        EXPECT_FALSE(answer.arrived());
    }
}

TEST(LegacyImageLoader, RemotePicturesDownloadOnceForEveryLivingCaller)
{
    LocalServer server;
    const QUrl url = hostPicture(server, "cover.png", encoded(twoTone({64, 32}), "png"));
    QWidget first, second;
    auto leaving = std::make_unique<QWidget>();
    std::vector<int> order;
    LegacyImageLoader::loadPixmap(&first, url.toString(), [&](const QPixmap& pixmap) {
        EXPECT_EQ(pixmap.size(), QSize(64, 32));
        order.push_back(1);
    });
    LegacyImageLoader::loadPixmap(leaving.get(), url.toString(),
                                  [&](const QPixmap&) { order.push_back(2); });
    LegacyImageLoader::loadPixmap(&second, url.toString(),
                                  [&](const QPixmap&) { order.push_back(3); });
    leaving.reset();
    ASSERT_TRUE(waitUntil([&] { return order.size() == 2; }));
    runEventsFor(20ms);
    EXPECT_THAT(order, ElementsAre(1, 3));
    EXPECT_EQ(requestsFor(server, "cover.png"), 1);
    EXPECT_TRUE(QFile::exists(Cache::dataPath(url.toString())));

    Answer memory;
    LegacyImageLoader::loadPixmap(nullptr, url.toString(), memory.onPixmap());
    ASSERT_TRUE(memory.arrived()) << "a cached picture did not arrive at once";
    EXPECT_FALSE(memory.pixmap->isNull());

    BubblePixmapCache::instance().cache().clear();
    Answer disk;
    LegacyImageLoader::loadPixmap(nullptr, url.toString(), disk.onPixmap());
    ASSERT_TRUE(disk.arrived());
    EXPECT_FALSE(disk.pixmap->isNull());
    EXPECT_EQ(requestsFor(server, "cover.png"), 1);
}

TEST(LegacyImageLoader, GarbageAMissingFileAndABombCallEveryLoaderBackWithAFailure)
{
    LocalServer server;
    QWidget context;
    const QUrl cases[] = {
        hostPicture(server, "words.png", garbage()),
        missingPicture(server, "gone.png"),
        hostPicture(server, "bomb.png", decompressionBomb()),
    };
    for (const QUrl& url : cases) {
        BubblePixmapCache::instance().cache().clear();
        QFile::remove(Cache::dataPath(url.toString()));
        Answer pixmap, result, background;
        LegacyImageLoader::loadPixmap(&context, url.toString(), pixmap.onPixmap());
        EXPECT_TRUE(LegacyImageLoader::loadWithResult(url.toString(), &context, result.onResult()));
        LegacyImageLoader::loadBackgroundPixmap(&context, url.toString(), {100, 100}, 1.0,
                                                background.onPixmap());
        ASSERT_TRUE(waitUntil(
            [&] { return pixmap.arrived() && result.arrived() && background.arrived(); }, 30s))
            << url.toString().toStdString();
        EXPECT_TRUE(pixmap.pixmap->isNull());
        EXPECT_FALSE(result.result->ok);
        EXPECT_TRUE(background.pixmap->isNull());
        EXPECT_EQ(result.calls + pixmap.calls + background.calls, 3);
    }
}

TEST(LegacyImageLoader, BackgroundPicturesCoverTheBoxAndKeepTheirScaledCopy)
{
    LocalServer server;
    const QUrl url = hostPicture(server, "hall.jpg", encoded(twoTone({1000, 500}), "jpeg"));
    QWidget context;
    Answer fetched;
    LegacyImageLoader::loadBackgroundPixmap(&context, url.toString(), {100, 100}, 2.0,
                                            fetched.onPixmap());
    ASSERT_TRUE(waitUntil([&] { return fetched.arrived(); }));
    EXPECT_EQ(fetched.pixmap->size(), QSize(400, 200));
    EXPECT_TRUE(QFile::exists(Cache::scaledPath(url.toString(), {200, 200}, 2.0)));

    server.kill();
    Answer again;
    LegacyImageLoader::loadBackgroundPixmap(&context, url.toString(), {100, 100}, 2.0,
                                            again.onPixmap());
    ASSERT_TRUE(again.arrived()) << "the scaled copy was not used";
    EXPECT_EQ(again.pixmap->size(), QSize(400, 200));
}
