/*
 * Drives the disk side of a download directly, through prepare, open, write and close, with no
 * network. A first download leaves a part file of ten bytes, and a second one, under another id,
 * tries to resume it from what prepare found. The file may change between those two steps, so open
 * has to check it again.
 */
#include "Files.h"
#include "download/common/DownloadNaming.h"
#include "download/disk/VyrDownloadDiskWorker.h"

#include <gmock/gmock.h>

using namespace testing;
using namespace test;

namespace {

constexpr auto kUrl = "https://files.example/a.bin";

// Writes and closes a part file, then prepares again. The result describes the file as it was at
// that moment, which lets the caller alter the file before opening it.
DiskPrepareResult prepareWithPart(VyrDownloadDiskWorker& disk, const QDir& folder)
{
    const QUrl url(kUrl);
    DiskPrepareResult fresh =
        disk.prepare(url.toString(), normalizedUrlKey(url), folder.path(), "a.bin");
    EXPECT_TRUE(disk.open(1, fresh, fresh.metadata, false).ok);
    EXPECT_TRUE(disk.write(1, "first half").ok);
    EXPECT_TRUE(disk.close(1).ok);
    DiskPrepareResult resumable =
        disk.prepare(url.toString(), normalizedUrlKey(url), folder.path(), "a.bin");
    EXPECT_EQ(resumable.status, DiskPrepareResult::Status::Ready);
    EXPECT_EQ(resumable.partialBytes, 10);
    return resumable;
}

}

TEST(DiskWorker, ResumesOnlyAPartFileThatStillHasTheSizeTheRangeWasAskedFrom)
{
    // Each change happens between prepare and open; left is what the part file must still hold if
    // resuming is refused.
    const struct {
        const char* name;
        std::function<void(const QString& part)> meanwhile;
        QByteArray left;
    } cases[] = {
        {"untouched", [](const QString&) {}, "first half"},
        {"removed", [](const QString& part) { QFile::remove(part); }, {}},
        {"cut", [](const QString& part) { QFile(part).resize(4); }, "firs"},
        {"grown", [](const QString& part) { putFile(part, "first half and more"); },
         "first half and more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QDir folder = scratchDir();
        VyrDownloadDiskWorker disk;
        const DiskPrepareResult prepared = prepareWithPart(disk, folder);
        c.meanwhile(prepared.partPath);

        const bool untouched = c.left == "first half";
        const DiskOpResult opened = disk.open(2, prepared, prepared.metadata, true);
        EXPECT_EQ(opened.ok, untouched);
        // A refused open leaves nothing to write to, so the write fails too. The altered file
        // keeps its bytes, and a removed one is not created again.
        EXPECT_EQ(disk.write(2, " second").ok, untouched);
        EXPECT_EQ(contentsOf(prepared.partPath), untouched ? "first half second" : c.left);
        EXPECT_EQ(QFile::exists(prepared.partPath), !c.left.isEmpty());
    }
}

TEST(DiskWorker, ADownloadOfTheLongestNameResumes)
{
    // Resuming replaces the resume data beside the part file, which takes a temporary name of
    // its own first.
    const QDir folder = scratchDir();
    // The character takes three bytes in UTF-8, so 200 of them make 600, while common Linux file
    // systems allow 255 per name. The shortened name must also leave room for the endings added to
    // it.
    const QString name = sanitizeFileName(QString(200, QChar(0x58A8)) + ".png");
    const QUrl url(kUrl);
    VyrDownloadDiskWorker disk;
    const DiskPrepareResult fresh =
        disk.prepare(url.toString(), normalizedUrlKey(url), folder.path(), name);
    ASSERT_TRUE(disk.open(1, fresh, fresh.metadata, false).ok);
    ASSERT_TRUE(disk.write(1, "first half").ok);
    ASSERT_TRUE(disk.close(1).ok);

    const DiskPrepareResult resumable =
        disk.prepare(url.toString(), normalizedUrlKey(url), folder.path(), name);
    ASSERT_EQ(resumable.status, DiskPrepareResult::Status::Ready);
    ASSERT_EQ(resumable.partialBytes, 10);
    EXPECT_TRUE(disk.open(2, resumable, resumable.metadata, true).ok);
    EXPECT_TRUE(disk.write(2, " second").ok);
    EXPECT_EQ(contentsOf(resumable.partPath), "first half second");
}
