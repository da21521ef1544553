/*
 * Checks that pictures loaded ahead of time are the ones a direct read would give. Each file gets
 * its own flat colour, so the colour of a result tells which file it came from: the plain one, or
 * the triple-size one that icons prefer. Prefetching comes first, then the reads, and last a file
 * is deleted to show that its picture is held in memory.
 */
#include "ui/icons/HiDpiIcon.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QImage flat(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QImage pixels(const QPixmap& pixmap)
{
    // Image comparison also compares the pixel format, so both sides must be ARGB32.
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

}

TEST(HiDpiIcon, APrefetchedPictureIsTheOneThatWouldHaveBeenReadAndKeepsTheTripleFilesPreference)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString plain = folder.filePath("plain.png");
    const QString both = folder.filePath("both.png");
    ASSERT_TRUE(flat({8, 4}, Qt::red).save(plain));
    ASSERT_TRUE(flat({8, 4}, Qt::green).save(both));
    ASSERT_TRUE(flat({24, 12}, Qt::blue).save(HiDpiIcon::with3xSuffix(both)));
    // Never written: prefetching it must do no harm and leave a null picture.
    const QString missing = folder.filePath("missing.png");

    HiDpiIcon::Prefetch(plain);
    HiDpiIcon::Prefetch(both);
    HiDpiIcon::Prefetch(missing);
    HiDpiIcon::PrefetchIcon(both);
    HiDpiIcon::PrefetchIcon(plain);

    EXPECT_EQ(pixels(HiDpiIcon::Picture(plain)), flat({8, 4}, Qt::red));
    EXPECT_EQ(pixels(HiDpiIcon::Picture(both)), flat({8, 4}, Qt::green))
        << "a picture is the file named, never its triple";
    EXPECT_TRUE(HiDpiIcon::Picture(missing).isNull());
    EXPECT_EQ(pixels(HiDpiIcon::LoadPixmap(both, 4, 2, 1.0)), flat({4, 2}, Qt::blue))
        << "an icon prefers the triple file";
    EXPECT_EQ(pixels(HiDpiIcon::LoadPixmap(plain, 4, 2, 1.0)), flat({4, 2}, Qt::red));

    // Kept for good: the files may go once read.
    ASSERT_TRUE(QFile::remove(plain));
    EXPECT_EQ(pixels(HiDpiIcon::Picture(plain)), flat({8, 4}, Qt::red));
}
