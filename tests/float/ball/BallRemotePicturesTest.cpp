#include "float/ball/BallRemotePictures.h"

#include "core/config/UserConfig.h"
#include "float/ball/FloatPageMaterials.h"
#include "support/server/LocalServer.h"
#include "support/server/Paths.h"
#include "ui/imagekit/ImageManager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kWaitMs = 20000;

/// A one-colour picture served by the local server at `/files/NAME`; its https address.
QString hostPicture(test::LocalServer& server, const QString& name, QColor colour)
{
    QImage picture(QSize(27, 54), QImage::Format_ARGB32);
    picture.fill(colour);
    const QString path =
        QDir(QString::fromStdString(test::scratchFolder().string())).filePath(name);
    picture.save(path, "PNG");
    return server.control("host_file", {{"name", name}, {"source", path}})["url"].toString();
}

QRgb colourOf(const QPixmap& picture)
{
    return picture.toImage().pixel(0, 0);
}

class BallRemotePicturesTest : public testing::Test {
protected:
    void SetUp() override
    {
        UserConfig::setUserId(QStringLiteral("remote-user"));
        UserConfig::setCurrentAgentId(QStringLiteral("agent-a"));
    }
    void TearDown() override
    {
        UserConfig::setUserId({});
        // The image kit outlives the application object; nothing of it may still be decoding.
        ImageManager::instance().resetForTests();
    }

    test::LocalServer server;
    lumiaro::BallRemotePictures pictures;
};

// A picture asked for before another one that comes in after it is never told.
TEST_F(BallRemotePicturesTest, OnlyTheLatestLargePictureAskedForIsTold)
{
    const QString red = hostPicture(server, "red.png", Qt::red);
    const QString blue = hostPicture(server, "blue.png", Qt::blue);
    server.fault("/files/red.png", {.hold = true});
    QSignalSpy told(&pictures, &lumiaro::BallRemotePictures::largePictureLoaded);
    ASSERT_TRUE(pictures.loadLargePicture(red));
    ASSERT_TRUE(pictures.loadLargePicture(blue));
    ASSERT_TRUE(told.wait(kWaitMs));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(colourOf(told.at(0).at(0).value<QPixmap>()), qRgb(0, 0, 255));

    // Another asker of the red picture joins its download and is told after the first one.
    server.waitFor("/files/red.png");
    server.release();
    lumiaro::BallRemotePictures witness;
    QSignalSpy witnessed(&witness, &lumiaro::BallRemotePictures::largePictureLoaded);
    witness.loadLargePicture(red);
    ASSERT_TRUE(witnessed.size() == 1 || witnessed.wait(kWaitMs));
    EXPECT_EQ(colourOf(witnessed.at(0).at(0).value<QPixmap>()), qRgb(255, 0, 0));
    EXPECT_EQ(told.size(), 1);
    EXPECT_FALSE(pictures.loadLargePicture({}));
}

// Frames are kept for their character, at most 30; another character's are let go.
TEST_F(BallRemotePicturesTest, FramesAreKeptForTheirCharacterOnly)
{
    const QString green = hostPicture(server, "green.png", Qt::green);
    pictures.holdFor(QStringLiteral("agent-a"));
    QSignalSpy loaded(&pictures, &lumiaro::BallRemotePictures::framesLoaded);
    pictures.loadFrames(QStringList(31, green), true, QStringLiteral("agent-a"));
    ASSERT_TRUE(loaded.size() == 1 || loaded.wait(kWaitMs));
    EXPECT_TRUE(loaded.at(0).at(0).toBool());
    EXPECT_TRUE(pictures.framesReady(true));
    EXPECT_FALSE(pictures.framesReady(false));
    EXPECT_EQ(pictures.frames(true).size(), 30);

    pictures.holdFor(QStringLiteral("agent-a"));
    EXPECT_TRUE(pictures.framesReady(true));
    pictures.holdFor(QStringLiteral("agent-b"));
    EXPECT_FALSE(pictures.framesReady(true));
    EXPECT_TRUE(pictures.frames(true).isEmpty());
}

// Frames that come in after their character stopped being the current one are dropped.
TEST_F(BallRemotePicturesTest, FramesOfACharacterNoLongerCurrentAreDropped)
{
    const QString green = hostPicture(server, "late.png", Qt::green);
    server.fault("/files/late.png", {.hold = true});
    QSignalSpy loaded(&pictures, &lumiaro::BallRemotePictures::framesLoaded);
    pictures.loadFrames({green}, false, QStringLiteral("agent-a"));
    UserConfig::setCurrentAgentId(QStringLiteral("agent-b"));
    server.waitFor("/files/late.png");
    server.release();

    lumiaro::BallRemotePictures witness;
    QSignalSpy witnessed(&witness, &lumiaro::BallRemotePictures::framesLoaded);
    witness.loadFrames({green}, false, QStringLiteral("agent-b"));
    ASSERT_TRUE(witnessed.size() == 1 || witnessed.wait(kWaitMs));
    EXPECT_TRUE(witness.framesReady(false));
    EXPECT_EQ(loaded.size(), 0);
    EXPECT_FALSE(pictures.framesReady(false));
}

// What the materials list is asked for in one go: without a large picture the ball hears of it
// at once, as of a failed one, and the frames of both slots still come in.
TEST_F(BallRemotePicturesTest, ListedMaterialsSayAtOnceThatNoLargePictureComes)
{
    const QString green = hostPicture(server, "listed.png", Qt::green);
    pictures.holdFor(QStringLiteral("agent-a"));
    QSignalSpy large(&pictures, &lumiaro::BallRemotePictures::largePictureLoaded);
    QSignalSpy frames(&pictures, &lumiaro::BallRemotePictures::framesLoaded);
    lumiaro::FloatPageMaterials materials;
    materials.float_max_animation = {green};
    materials.float_min_animation = {green, green};
    pictures.loadListed(materials, QStringLiteral("agent-a"));
    ASSERT_EQ(large.size(), 1) << "told before the frames are asked for";
    EXPECT_TRUE(large.at(0).at(0).value<QPixmap>().isNull());

    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.size() == 2; }, kWaitMs));
    EXPECT_EQ(pictures.frames(false).size(), 1);
    EXPECT_EQ(pictures.frames(true).size(), 2);
    EXPECT_EQ(large.size(), 1);

    materials.float_max_url = hostPicture(server, "listed-large.png", Qt::blue);
    pictures.loadListed(materials, QStringLiteral("agent-a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return large.size() == 2; }, kWaitMs));
    EXPECT_EQ(colourOf(large.at(1).at(0).value<QPixmap>()), qRgb(0, 0, 255));
}

}
