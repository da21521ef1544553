/*
 * Runs downscaleModelTextures on real PNG files in a temporary model folder and checks what it
 * leaves on disk. Each case builds its folder and settings file first, then compares the returned
 * number of converted textures, the summary in the log, the image sizes and the marker file. The
 * marker carries state from one run to the next, so cases read it back to see what a later run
 * would find.
 */
#include "support/LogCapture.h"

#include "pet/model/TextureDownsampler.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumiaro::downscaleModelTextures;

namespace {

// The marker's file name, .ds4096.json, contains this number too, so changing it means changing
// the names below.
constexpr int kEdge = 4096;

/// A model folder with the given textures (name → size) and a settings file naming them.
struct TextureFolder {
    // Deletes the folder when the struct goes, so a case must keep its TextureFolder alive until
    // its last check.
    QTemporaryDir dir;
    QString settings;

    TextureFolder(std::initializer_list<std::pair<const char*, QSize>> textures,
                  bool topLevel = false, bool byteOrderMark = false)
    {
        QJsonArray names;
        for (const auto& [name, size] : textures) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::magenta);
            // Saving an image creates no folders, so a name such as model/inner/pet.png needs its
            // parents made first.
            QDir().mkpath(QFileInfo(dir.filePath(name)).path());
            image.save(dir.filePath(name), "PNG");
            names.append(QString::fromUtf8(name));
        }
        // The texture list sits either at the top level or under FileReferences; the flag picks
        // which layout the run has to read.
        const QJsonObject root =
            topLevel ? QJsonObject{{"Textures", names}}
                     : QJsonObject{{"FileReferences", QJsonObject{{"Textures", names}}}};
        settings = dir.filePath("pet.model3.json");
        // The file is closed, and so flushed, when the constructor returns, before a test can hand
        // its path on.
        QFile file(settings);
        file.open(QIODevice::WriteOnly);
        if (byteOrderMark)
            file.write("\xEF\xBB\xBF");
        file.write(QJsonDocument(root).toJson());
    }
    // Decodes the file anew on each call, so it reports what is on disk now.
    QSize sizeOf(const char* name) const { return QImage(dir.filePath(name)).size(); }
    // A marker that is absent or unreadable gives an empty object, so lookups in it find nothing
    // rather than crash.
    QJsonObject marker() const
    {
        QFile file(dir.filePath(".ds4096.json"));
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }
};

}

TEST(TextureDownsampler, HalvesATwiceTooLargeTextureOnceAndThenOnlyComparesStamps)
{
    TextureFolder folder({{"big.png", QSize(8192, 8192)}, {"small.png", QSize(2048, 2048)}});
    {
        // The block ends this capture before the second run gets its own, so each summary is
        // counted on its own.
        testing_support::LogCapture log;
        EXPECT_EQ(downscaleModelTextures(folder.settings, kEdge, nullptr), 1);
        EXPECT_EQ(log.count("converted=1 skipped=1 failed=0"), 1);
    }
    // Both sides of 8192 are exactly twice 4096 and come out halved; 2048 is below the edge and is
    // counted as skipped.
    EXPECT_EQ(folder.sizeOf("big.png"), QSize(4096, 4096));
    EXPECT_EQ(folder.marker()["edge"].toInt(), 4096);
    EXPECT_EQ(folder.marker()["files"].toObject().keys(), (QStringList{"big.png", "small.png"}));

    testing_support::LogCapture log;
    // The second run returns 0 because the first recorded both files, the converted one included.
    EXPECT_EQ(downscaleModelTextures(folder.settings, kEdge, nullptr), 0);
    EXPECT_EQ(log.count("converted=0 skipped=2 failed=0"), 1);
}

TEST(TextureDownsampler, RecordsButNeverTouchesATextureThatIsNotTwiceTheEdge)
{
    // Only the width is twice the edge: 8192 = 2 × 4096, but the height is 4096 already. The case
    // also covers the top-level layout and a byte order mark ahead of the JSON.
    TextureFolder folder({{"wide.png", QSize(8192, 4096)}}, /*topLevel=*/true,
                         /*byteOrderMark=*/true);
    testing_support::LogCapture log;
    EXPECT_EQ(downscaleModelTextures(folder.settings, kEdge, nullptr), 0);
    EXPECT_EQ(log.count("skip non-2x texture 8192x4096: wide.png"), 1);
    EXPECT_EQ(folder.sizeOf("wide.png"), QSize(8192, 4096));
    EXPECT_TRUE(folder.marker()["files"].toObject().contains("wide.png"));
}

TEST(TextureDownsampler, LeavesFilesOutsideTheModelFolderAlone)
{
    // The model folder one below the test's own folder, which holds the file to leave alone: no
    // other test, nor another run of this one, shares it.
    TextureFolder folder({{"model/inner/pet.png", QSize(64, 64)}});
    QImage outside(8192, 8192, QImage::Format_RGB32);
    outside.fill(Qt::cyan);
    const QString victim = folder.dir.filePath("victim.png");
    ASSERT_TRUE(outside.save(victim, "PNG"));
    // A texture entry that climbs out of the model folder to a real file.
    const QString settings = folder.dir.filePath("model/pet.model3.json");
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"FileReferences": {"Textures": ["../victim.png"]}})");
    file.close();
    // The victim is 8192 × 8192, a size that would be halved inside the folder, so its unchanged
    // size shows that the location decided.
    EXPECT_EQ(downscaleModelTextures(settings, kEdge, nullptr), 0);
    EXPECT_EQ(QImage(victim).size(), QSize(8192, 8192));
}

TEST(TextureDownsampler, ACancelBeforeTheRunRecordsNothing)
{
    TextureFolder folder({{"small.png", QSize(16, 16)}});
    const std::atomic<bool> cancel{true};
    testing_support::LogCapture log;
    EXPECT_EQ(downscaleModelTextures(folder.settings, kEdge, &cancel), 0);
    // A zero return alone would also fit a small texture that was skipped; skipped=0 and the
    // absent marker show that the run never got to it.
    EXPECT_EQ(log.count("converted=0 skipped=0 failed=0"), 1);
    EXPECT_FALSE(QFile::exists(folder.dir.filePath(".ds4096.json")));
}

TEST(TextureDownsampler, LeavesATextureThatFailedOutOfTheMarkerSoThatTheNextRunTriesAgain)
{
    TextureFolder folder({{"small.png", QSize(16, 16)}, {"broken.png", QSize(16, 16)}});
    QFile broken(folder.dir.filePath("broken.png"));
    // Keeps the name but replaces the PNG's bytes with text, so the file exists and cannot be
    // decoded.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not an image");
    broken.close();
    testing_support::LogCapture log;
    EXPECT_EQ(downscaleModelTextures(folder.settings, kEdge, nullptr), 0);
    EXPECT_EQ(log.count("converted=0 skipped=1 failed=1"), 1);
    // The good texture is still recorded although its neighbour failed.
    EXPECT_EQ(folder.marker()["files"].toObject().keys(), QStringList{"small.png"});
}
