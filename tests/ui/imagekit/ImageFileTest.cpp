/*
 * Holds the quick file reads against Qt's own, pictures and error texts alike, and checks what
 * becomes of pictures decoded ahead of their reader. The warming tests share state of the whole
 * process: QPixmapCache and the warmed pictures that wait for a reader, so they empty that cache
 * where it must not answer. To see where a picture came from, several tests rewrite a file under
 * an unchanged length and time: old pixels then prove that the warmed picture was taken, new ones
 * that the file was decoded. The start's calls run as warm, read or note, keep, since the next
 * warm reads what keep wrote.
 */
#include "ui/imagekit/ImageFile.h"
#include "Pictures.h"
#include "support/BuildFolders.h"
#include "support/server/Paths.h"
#include "ui/imagekit/StartPictures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QProcess>
#include <QTimeZone>

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <utility>

using lumiaro::openImageFile;
using lumiaro::readIconFile;
using lumiaro::readImageFile;
using lumiaro::readPixmapFile;
using lumiaro::warmPixmapFiles;
using test::encoded;
using test::twoTone;
using test::writeFile;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;

namespace {

// The `:/` prefix names Qt resources, not files on the disk, so the tests can read these two but
// never rewrite them.
constexpr const char* kPng = ":/Lumiaro/resources/app_icon.png";
constexpr const char* kJpeg = ":/Lumiaro/resources/bg_bot_selection.jpg";

/// What the ordinary read of `path` gives, and what the reader says of it.
struct Read {
    // Null when the read failed.
    QImage image;
    QString error;
};

// The yardstick for quickRead: QImageReader opens the path by itself, with all that Qt does to
// find the file and its format.
Read ordinaryRead(const QString& path, bool autoTransform)
{
    QImageReader reader(path);
    reader.setAutoTransform(autoTransform);
    Read read{.image = reader.read(), .error = {}};
    // The text is asked for after the read, since it is the read that sets it.
    read.error = reader.errorString();
    return read;
}

// Takes the same steps as ordinaryRead, except that the reader starts without a file and
// openImageFile gives it one. A difference between the two results therefore comes from that call.
Read quickRead(const QString& path, bool autoTransform)
{
    QImageReader reader;
    openImageFile(reader, path);
    reader.setAutoTransform(autoTransform);
    Read read{.image = reader.read(), .error = {}};
    read.error = reader.errorString();
    return read;
}

/// A picture of each kind that a read turns into another kind of pixmap.
QImage pictureOf(QImage::Format format)
{
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(QColor(20, 200, 90, 255));
    QPainter painter(&image);
    // Source mode replaces pixels together with their alpha. The default mode would blend these
    // colours over the opaque ground, and neither the half-transparent nor the empty corner would
    // come about.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, 3, 2, QColor(240, 40, 10, 96));
    painter.fillRect(3, 2, 3, 2, Qt::transparent);
    painter.end();
    // A format without alpha loses the transparency here, so the one drawing serves opaque,
    // indexed and grey cases too.
    return image.convertToFormat(format);
}

/// Sets the file's modification time, as the pixmap cache's key sees it.
void setModified(const QString& path, const QDateTime& time)
{
    // setFileTime needs an open file. ReadWrite keeps the contents, whereas WriteOnly alone would
    // empty the file. A failed ASSERT leaves only this helper: the calling test runs on with the
    // failure recorded.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

}

// Expected values come from Qt's own read of the same path, so the table only has to say whether
// that read succeeds. Each path is tried with and without the automatic transform, through the
// reader and through the image, pixmap and icon helpers.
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
            // Two reads that both fail would agree with each other. This keeps a case from passing
            // that way when its picture was meant to be read.
            ASSERT_EQ(ordinary.image.isNull(), !c.reads) << qPrintable(c.path);
            EXPECT_EQ(quick.image, ordinary.image) << qPrintable(c.path);
            EXPECT_EQ(quick.error, ordinary.error) << qPrintable(c.path);
            EXPECT_EQ(readImageFile(c.path), QImage(c.path)) << qPrintable(c.path);
            // QPixmap has no comparison of its own, so the pixels are compared as images.
            EXPECT_EQ(readPixmapFile(c.path).toImage(), QPixmap(c.path).toImage())
                << qPrintable(c.path);
            // QIcon cannot be compared either: whether it is null, the sizes it offers and one
            // rendered size stand in for it.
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
    // The cache key names a pixmap's data. Equal keys mean that the same pixmap came back, where a
    // second decode would give equal pixels under a new key.
    EXPECT_EQ(readPixmapFile(path).cacheKey(), first.cacheKey());

    QFile::remove(path);
    writeFile(path, encoded(twoTone({8, 4}), "png"));
    QFile changed(path);
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    // Two writes in quick succession may carry the same time. Moving it ten seconds ahead makes
    // sure that the change shows.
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
    // Four lines are needed. A line break after the last one makes split() return an empty fifth
    // entry, hence "at least".
    ASSERT_GE(lines.size(), 4) << lines.join('\n').toStdString();
    // The brackets list the image plug-ins loaded so far. An empty list at the start shows that
    // later entries come from the reads.
    EXPECT_EQ(lines[0].toStdString(), "start read []");
    EXPECT_EQ(lines[1].toStdString(), "png read []");
    EXPECT_EQ(lines[2].toStdString(), "jpeg read [libqjpeg.so]") << "only the JPEG plug-in loads";
    // The ordinary read loads the others: the memory map does show plug-ins.
    EXPECT_THAT(lines[3].toStdString(), MatchesRegex("ordinary read \\[.*,.*\\]"));
}

TEST(ImageFile, PreloadLoadsEveryPluginThatAReadOfNoNamedFormatWouldLoad)
{
    QProcess program;
    // The preload runs in a fresh process as well, since a plug-in loaded by an earlier read would
    // hide one that the preload missed.
    program.start((test::buildFolder() / "tests/ui/imagekit/image_plugins").c_str(),
                  {"--preload", kPng});
    ASSERT_TRUE(program.waitForFinished(30000));
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(program.readAllStandardOutput()).split('\n');
    ASSERT_GE(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0].toStdString(), "start read []");
    EXPECT_THAT(lines[1].toStdString(), MatchesRegex("preload read \\[.*,.*\\]"))
        << "the preload ended without loading the plug-ins";
    // The whole list from the bracket on is carried over: an ordinary read after the preload must
    // show exactly the same plug-ins, not one more.
    const QString loaded = lines[1].mid(lines[1].indexOf('['));
    EXPECT_EQ(lines[2].toStdString(), ("ordinary read " + loaded).toStdString())
        << "the ordinary read still loaded a plug-in of its own";
}

TEST(ImageFile, AWarmedPictureIsThePixmapThatTheGuiThreadReads)
{
    const QDir folder(test::scratchFolder());
    const struct {
        const char* name;
        QImage::Format format;
        const char* encoding;
    } cases[] = {
        {"alpha.png", QImage::Format_ARGB32, "png"},
        {"opaque.png", QImage::Format_RGB32, "png"},
        {"indexed.png", QImage::Format_Indexed8, "png"},
        {"grey.png", QImage::Format_Grayscale8, "png"},
        {"photo.jpg", QImage::Format_RGB32, "jpeg"},
    };
    for (const auto& [name, format, encoding] : cases) {
        const QString path = writeFile(folder.filePath(name), encoded(pictureOf(format), encoding));
        // Emptied so that this read has to decode the file itself; its result is what the warmed
        // picture must match.
        QPixmapCache::clear();
        const QImage onTheGuiThread = readPixmapFile(path).toImage();
        ASSERT_FALSE(onTheGuiThread.isNull()) << name;
        // Emptied again, or the second read would get the pixmap of the first and the warming
        // would not be tested at all.
        QPixmapCache::clear();
        warmPixmapFiles({path}).waitForFinished();
        const QImage warmed = readPixmapFile(path).toImage();
        EXPECT_EQ(warmed, onTheGuiThread) << name;
        EXPECT_EQ(warmed.format(), onTheGuiThread.format()) << name;
    }
    // The expected picture takes the way through a pixmap too, because a pixmap may hold another
    // format than the image that was read.
    const QImage resource = QPixmap::fromImage(QImage(kPng)).toImage();
    QPixmapCache::clear();
    warmPixmapFiles({kPng}).waitForFinished();
    EXPECT_EQ(readPixmapFile(kPng).toImage(), resource);
}

TEST(ImageFile, AWarmedPictureIsTakenOnceWithoutReadingTheFileAgain)
{
    const QDir folder(test::scratchFolder());
    QByteArray before = encoded(twoTone({8, 8}, 0.25), "png");
    QByteArray after = encoded(twoTone({8, 8}, 0.75), "png");
    // Bytes after a picture's end are not read: both files have one size, and so one key.
    const qsizetype length = std::max(before.size(), after.size());
    before.resize(length, '\0');
    after.resize(length, '\0');
    const QString path = writeFile(folder.filePath("warm.png"), before);
    // Kept to be set again after the rewrite. Together with the equal length it makes the new file
    // look like the old one.
    const QDateTime modified = QFileInfo(path).lastModified(QTimeZone::UTC);
    QPixmapCache::clear();
    warmPixmapFiles({path}).waitForFinished();

    writeFile(path, after);
    setModified(path, modified);
    // The file now holds the 0.75 picture under the old size and time, so the 0.25 picture can
    // only come from the warming.
    EXPECT_EQ(readPixmapFile(path).toImage(), QPixmap::fromImage(twoTone({8, 8}, 0.25)).toImage())
        << "the read decoded the file instead of taking the warmed picture";
    // With the pixmap gone and the warmed picture already taken, the next read has nothing left
    // but the file, which gives 0.75.
    QPixmapCache::clear();
    EXPECT_EQ(readPixmapFile(path).toImage(), QPixmap::fromImage(twoTone({8, 8}, 0.75)).toImage())
        << "a warmed picture was taken twice";

    // The roles are swapped: the warming decodes the 0.75 picture, then the file goes back to 0.25
    // under the same time. Once the waiting picture is released, the read must give 0.25.
    warmPixmapFiles({path}).waitForFinished();
    writeFile(path, before);
    setModified(path, modified);
    lumiaro::releaseWarmPixmapFiles();
    QPixmapCache::clear();
    EXPECT_EQ(readPixmapFile(path).toImage(), QPixmap::fromImage(twoTone({8, 8}, 0.25)).toImage())
        << "a picture let go of was still taken";
}

TEST(ImageFile, AReadWhileThePicturesAreWarmingGetsEachPictureOnce)
{
    const QDir folder(test::scratchFolder());
    QStringList paths;
    QList<QImage> expected;
    for (int i = 1; i <= 24; ++i) {
        // No two pictures are alike: heights run from 33 to 56 and the split moves with `i`, so a
        // read that got another path's picture would show.
        const QImage picture = twoTone({64, 32 + i}, i / 25.0);
        paths.append(
            writeFile(folder.filePath(QString("busy%1.png").arg(i)), encoded(picture, "png")));
        expected.append(QPixmap::fromImage(picture).toImage());
    }
    QPixmapCache::clear();
    // Reads that come before, during and after the decoding of their pictures.
    QFuture<void> warming = warmPixmapFiles(paths);
    // The future is deliberately not awaited before this loop. A read may find its picture
    // untouched, in the middle of its decode or ready, and must return the right one in each case.
    for (qsizetype i = 0; i < paths.size(); ++i)
        EXPECT_EQ(readPixmapFile(paths[i]).toImage(), expected[i]) << i;
    // Awaited so that no decode of this test runs on into the next one.
    warming.waitForFinished();
}

TEST(ImageFile, AFileChangedSinceItsWarmingIsReadAgain)
{
    const QDir folder(test::scratchFolder());
    const QString path = writeFile(folder.filePath("changed.png"), encoded(twoTone({8, 8}), "png"));
    QPixmapCache::clear();
    warmPixmapFiles({path}).waitForFinished();
    writeFile(path, encoded(twoTone({8, 4}), "png"));
    // Here the time moves on instead of being put back, so the warmed 8 × 8 picture no longer
    // matches the file and the read has to give 8 × 4.
    setModified(path, QDateTime::currentDateTimeUtc().addSecs(10));
    EXPECT_EQ(readPixmapFile(path).size(), QSize(8, 4));
}

TEST(StartPictures, ListsTheProgramsOwnPicturesThatTheStartRead)
{
    const QDir folder(test::scratchFolder());
    const QString onDisk = writeFile(folder.filePath("disk.png"), encoded(twoTone({4, 4}), "png"));
    const QString list = folder.filePath("start/pictures.txt");
    // The second start reads less than the first. Its list must hold the JPEG alone, though the
    // warming before it was given both paths.
    const QStringList cases[] = {
        {kPng, kJpeg},
        {kJpeg},
    };
    for (const QStringList& read : cases) {
        lumiaro::startpictures::warm(list);
        // A file from the disk is read as well and must stay out of the list, which takes only the
        // program's own pictures here.
        readPixmapFile(onDisk);
        for (const QString& path : read)
            readPixmapFile(path);
        // Reading a picture a second time must not list it twice.
        readPixmapFile(read.front());
        lumiaro::startpictures::keep(list);
        QFile kept(list);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // One path to a line in the order of the first reads, with a line break after the last.
        EXPECT_EQ(QString::fromUtf8(kept.readAll()), read.join('\n') + '\n');
    }
}

namespace {

/// The picture of `file` as a pixmap holds it.
QImage asPixmap(const QImage& file)
{
    return QPixmap::fromImage(file).toImage();
}

/// Two encodings of one length, so that a file rewritten from one to the other with its time of
/// change kept looks unchanged: a read that gives the first took what was decoded before the
/// rewrite.
std::pair<QByteArray, QByteArray> sameLength(QByteArray first, QByteArray second)
{
    // The shorter encoding is padded with zeroes: lengths of 70 and 90 bytes both become 90.
    const qsizetype length = std::max(first.size(), second.size());
    first.resize(length, '\0');
    second.resize(length, '\0');
    return {first, second};
}

/// Lists `path` for the next start, as the first page's read of it does.
void noteForNextStart(const QString& list, const QString& path)
{
    // warm comes first and keep last: keep writes the list with the noted path, and the caller's
    // next warm on the same list decodes it.
    lumiaro::startpictures::warm(list).waitForFinished();
    lumiaro::startpictures::noteFile(path);
    lumiaro::startpictures::keep(list);
}

}

TEST(StartPictures, TheNextStartDecodesANotedFileAheadForItsReaderOnce)
{
    const QDir folder(test::scratchFolder());
    const QString list = folder.filePath("start/pictures.txt");
    const struct {
        const char* name;
        QImage::Format format;
        const char* encoding;
    } cases[] = {
        {"background.png", QImage::Format_ARGB32, "png"},
        {"background.jpg", QImage::Format_RGB32, "jpeg"},
    };
    for (const auto& [name, format, encoding] : cases) {
        const QImage first = pictureOf(format);
        // Same size and format as the first picture, so only the pixels tell the two apart.
        const QImage second = twoTone(first.size(), 0.8).convertToFormat(format);
        const auto [before, after] =
            sameLength(encoded(first, encoding), encoded(second, encoding));
        const QString path = writeFile(folder.filePath(name), before);
        // Read before the rewrite: this is what the warmed picture must look like later on.
        const QImage ownRead = readImageFile(path);
        noteForNextStart(list, path);
        const QDateTime modified = QFileInfo(path).lastModified(QTimeZone::UTC);

        // Stands for the next start: the noted file is decoded while it still holds `before`, and
        // only then rewritten.
        lumiaro::startpictures::warm(list).waitForFinished();
        writeFile(path, after);
        setModified(path, modified);
        const QImage rewritten = readImageFile(path);
        // Were both pictures to decode alike, the checks below could not tell a warmed picture
        // from a fresh read.
        ASSERT_NE(asPixmap(rewritten), asPixmap(ownRead)) << name;
        const QImage warmed = lumiaro::readWarmImageFile(path);
        EXPECT_EQ(asPixmap(warmed), asPixmap(ownRead))
            << name << ": the read decoded the file instead of taking the warmed picture";
        EXPECT_EQ(QPixmap::fromImage(warmed).toImage().format(),
                  QPixmap::fromImage(ownRead).toImage().format())
            << name;
        // The first call used the warmed picture up, so this one falls back to the file and finds
        // the rewritten picture.
        EXPECT_EQ(lumiaro::readWarmImageFile(path), rewritten)
            << name << ": a warmed picture was taken twice";
        lumiaro::startpictures::keep(list);
    }

    // The program's own picture is listed as it is named, ahead of those the GUI thread read.
    lumiaro::startpictures::warm(list).waitForFinished();
    // Called in the reverse of the order expected in the list, so the noted JPEG does not come
    // first merely by being first.
    readPixmapFile(kPng);
    lumiaro::startpictures::noteFile(kJpeg);
    lumiaro::startpictures::keep(list);
    QFile kept(list);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(kept.readAll()), QString(kJpeg) + '\n' + kPng + '\n');
    lumiaro::startpictures::warm(list).waitForFinished();
    EXPECT_EQ(asPixmap(lumiaro::readWarmImageFile(kJpeg)), asPixmap(readImageFile(kJpeg)));
    lumiaro::startpictures::keep(list);
}

TEST(StartPictures, AFileChangedOrGoneSinceItWasNotedIsReadAgain)
{
    const QDir folder(test::scratchFolder());
    const QString list = folder.filePath("start/pictures.txt");
    const QByteArray noted = encoded(twoTone({8, 8}, 0.25), "png");
    const QByteArray changed = encoded(twoTone({8, 4}, 0.75), "png");
    const QString path = folder.filePath("changing.png");
    const struct {
        const char* what;
        // Runs between the noting and the next start's warming, so the warming meets the changed
        // file.
        std::function<void()> beforeTheStart;
        // Runs once the warming has ended, so a picture decoded from the old file is already
        // waiting.
        std::function<void()> afterTheWarming;
        // The size that the reader must get. A null image has the size 0 × 0, so {0, 0} stands for
        // a failed read.
        QSize read;
    } cases[] = {
        {"changed before the start", [&] { writeFile(path, changed); }, [] {}, {8, 4}},
        {"changed while warming",
         [] {},
         [&] {
             writeFile(path, changed);
             setModified(path, QDateTime::currentDateTimeUtc().addSecs(10));
         },
         {8, 4}},
        {"gone", [&] { QFile::remove(path); }, [] {}, {0, 0}},
    };
    for (const auto& c : cases) {
        writeFile(path, noted);
        // Set a minute back, so that a plain rewrite gets a clearly different time without setting
        // one.
        setModified(path, QDateTime::currentDateTimeUtc().addSecs(-60));
        noteForNextStart(list, path);
        c.beforeTheStart();
        lumiaro::startpictures::warm(list).waitForFinished();
        c.afterTheWarming();
        EXPECT_EQ(lumiaro::readWarmImageFile(path).size(), c.read) << c.what;
        lumiaro::startpictures::keep(list);
    }
}
