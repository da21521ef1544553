#include "ui/imagekit/ImageFile.h"
#include "Pictures.h"
#include "support/BuildFolders.h"
#include "support/server/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QProcess>

#include <gmock/gmock.h>

using lumiaro::openImageFile;
using lumiaro::readIconFile;
using lumiaro::readImageFile;
using lumiaro::readPixmapFile;
using test::encoded;
using test::twoTone;
using test::writeFile;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;

namespace {

constexpr const char* kPng = ":/Lumiaro/resources/app_icon.png";
constexpr const char* kJpeg = ":/Lumiaro/resources/bg_bot_selection.jpg";

/// What the ordinary read of `path` gives, and what the reader says of it.
struct Read {
    QImage image;
    QString error;
};

Read ordinaryRead(const QString& path, bool autoTransform)
{
    QImageReader reader(path);
    reader.setAutoTransform(autoTransform);
    Read read{.image = reader.read(), .error = {}};
    read.error = reader.errorString();
    return read;
}

Read quickRead(const QString& path, bool autoTransform)
{
    QImageReader reader;
    openImageFile(reader, path);
    reader.setAutoTransform(autoTransform);
    Read read{.image = reader.read(), .error = {}};
    read.error = reader.errorString();
    return read;
}

}

TEST(ImageFile, ReadsWhatTheOrdinaryReadReadsWithItsErrors)
{
    const QDir folder(test::scratchFolder());
    const QImage picture = twoTone({24, 16});
    const QByteArray png = encoded(picture, "png");
    writeFile(folder.filePath("unnamed.png"), png);
    writeFile(folder.filePath("garbage.png"), test::garbage());
    const struct {
        QString path;
        bool reads;
    } cases[] = {
        {kPng, true},
        {kJpeg, true},
        // Named for another format, or for none: the content decides, as it does ordinarily.
        {writeFile(folder.filePath("png-inside.jpg"), png), true},
        {writeFile(folder.filePath("jpeg-inside.png"), encoded(picture, "jpeg")), true},
        {writeFile(folder.filePath("no-suffix"), png), true},
        // A name that is not there, read as the ordinary read reads it: with a suffix added.
        {folder.filePath("unnamed"), true},
        {folder.filePath("absent.png"), false},
        {folder.filePath("absent"), false},
        {folder.filePath("garbage.png"), false},
        {folder.path(), false},
        {QString(), false},
    };
    for (const auto& c : cases) {
        for (const bool autoTransform : {false, true}) {
            const Read ordinary = ordinaryRead(c.path, autoTransform);
            const Read quick = quickRead(c.path, autoTransform);
            ASSERT_EQ(ordinary.image.isNull(), !c.reads) << qPrintable(c.path);
            EXPECT_EQ(quick.image, ordinary.image) << qPrintable(c.path);
            EXPECT_EQ(quick.error, ordinary.error) << qPrintable(c.path);
            EXPECT_EQ(readImageFile(c.path), QImage(c.path)) << qPrintable(c.path);
            EXPECT_EQ(readPixmapFile(c.path).toImage(), QPixmap(c.path).toImage())
                << qPrintable(c.path);
            const QIcon icon = readIconFile(c.path), ordinaryIcon(c.path);
            EXPECT_EQ(icon.isNull(), ordinaryIcon.isNull()) << qPrintable(c.path);
            EXPECT_EQ(icon.availableSizes(), ordinaryIcon.availableSizes()) << qPrintable(c.path);
            EXPECT_EQ(icon.pixmap(QSize(16, 16)).toImage(),
                      ordinaryIcon.pixmap(QSize(16, 16)).toImage())
                << qPrintable(c.path);
        }
    }
}

TEST(ImageFile, ReadsAPictureOnlyOnceWhileTheFileStaysTheSame)
{
    const QDir folder(test::scratchFolder());
    const QString path = writeFile(folder.filePath("kept.png"), encoded(twoTone({8, 8}), "png"));
    const QPixmap first = readPixmapFile(path);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(readPixmapFile(path).cacheKey(), first.cacheKey());

    QFile::remove(path);
    writeFile(path, encoded(twoTone({8, 4}), "png"));
    QFile changed(path);
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    ASSERT_TRUE(changed.setFileTime(QDateTime::currentDateTimeUtc().addSecs(10),
                                    QFileDevice::FileModificationTime));
    EXPECT_EQ(readPixmapFile(path).size(), QSize(8, 4)) << "a changed file was not read again";
}

TEST(ImageFile, ReadsAPngWithoutLoadingAnImagePlugin)
{
    // A process of its own, which has read no picture before.
    QProcess program;
    program.start((test::buildFolder() / "tests/ui/imagekit/image_plugins").c_str(), {kPng, kJpeg});
    ASSERT_TRUE(program.waitForFinished(30000));
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(program.readAllStandardOutput()).split('\n');
    ASSERT_GE(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0].toStdString(), "start read []");
    EXPECT_EQ(lines[1].toStdString(), "png read []");
    EXPECT_EQ(lines[2].toStdString(), "jpeg read [libqjpeg.so]") << "only the JPEG plug-in loads";
    // The ordinary read loads the others: the memory map does show plug-ins.
    EXPECT_THAT(lines[3].toStdString(), MatchesRegex("ordinary read \\[.*,.*\\]"));
}

TEST(ImageFile, PreloadLoadsEveryPluginThatAReadOfNoNamedFormatWouldLoad)
{
    QProcess program;
    program.start((test::buildFolder() / "tests/ui/imagekit/image_plugins").c_str(),
                  {"--preload", kPng});
    ASSERT_TRUE(program.waitForFinished(30000));
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(program.readAllStandardOutput()).split('\n');
    ASSERT_GE(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0].toStdString(), "start read []");
    EXPECT_THAT(lines[1].toStdString(), MatchesRegex("preload read \\[.*,.*\\]"))
        << "the preload ended without loading the plug-ins";
    const QString loaded = lines[1].mid(lines[1].indexOf('['));
    EXPECT_EQ(lines[2].toStdString(), ("ordinary read " + loaded).toStdString())
        << "the ordinary read still loaded a plug-in of its own";
}
