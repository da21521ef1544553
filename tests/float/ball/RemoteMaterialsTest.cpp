/*
 * Drives a real ball with pictures fetched from a local server and checks which of them it ends up
 * with. A test hosts one-colour PNGs, passes their addresses to the ball as materials JSON and
 * waits, since loading finishes later on the event loop; the colour of a centre pixel tells which
 * picture is shown. The current agent in UserConfig is shared state: frames belong to the agent
 * that was current when they were asked for. Where a late result must be ignored, its log line
 * marks the moment to check.
 */
#include "core/config/UserConfig.h"
#include "float/ball/VyrPopupBall.h"
#include "float/menu/PopupMiniBot.h"
#include "game/BuddyPlayStatus.h"
#include "support/LogCapture.h"
#include "support/game/PlaySessionOver.h"
#include "support/server/LocalServer.h"
#include "support/server/Paths.h"
#include "ui/imagekit/ImageManager.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

namespace {

// An upper limit for loading: qWaitFor returns as soon as its condition holds, so only a failing
// wait lasts this long.
constexpr int kWaitMs = 20000;

/// A one-colour picture served by the local server; its https address.
QString hostPicture(test::LocalServer& server, const QString& name, QColor colour, QSize size)
{
    // The picture goes through a file because the server is given a path to read, not the bytes.
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(colour);
    const QString path =
        QDir(QString::fromStdString(test::scratchFolder().string())).filePath(name);
    picture.save(path, "PNG");
    return server.control("host_file", {{"name", name}, {"source", path}})["url"].toString();
}

// An argument left out still leaves its slot in the document, with an empty address or list, so
// materials({}) is a well-formed object that names no picture.
QString materials(const QString& picture, const QStringList& frames = {},
                  const QStringList& dockedFrames = {})
{
    QJsonObject root{
        {"float_max",
         QJsonObject{{"url", picture}, {"animation", QJsonArray::fromStringList(frames)}}},
        {"float_min", QJsonObject{{"animation", QJsonArray::fromStringList(dockedFrames)}}}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

// One pixel is enough to tell the hosted pictures apart, since each is filled with a single
// colour.
QRgb centreOf(const QPixmap& picture)
{
    const QImage image = picture.toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

class RemoteMaterials : public testing::Test {
protected:
    // Runs after the members are built, so the ball already exists when the user and the agent are
    // set.
    void SetUp() override
    {
        UserConfig::setUserId(QStringLiteral("materials-user"));
        UserConfig::setCurrentAgentId(QStringLiteral("agent-a"));
    }
    void TearDown() override
    {
        UserConfig::setUserId({});
        // The image kit outlives the application object; nothing of it may still be decoding.
        ImageManager::instance().resetForTests();
    }

    // Destroyed in reverse order after TearDown: the ball goes before the session it was given,
    // and the server goes last.
    test::LocalServer server;
    lumiaro::buddy::BuddyPlayStatus play;
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
};

TEST_F(RemoteMaterials, LatestPictureWinsOverALateEarlierOne)
{
    const QString red = hostPicture(server, "red.png", Qt::red, {270, 540});
    const QString blue = hostPicture(server, "blue.png", Qt::blue, {270, 540});
    // Capturing starts before the first request, so the stale line is caught however early it is
    // written.
    testing_support::LogCapture log;
    ball.onFloatPageMaterialsChanged(materials(red));
    ball.onFloatPageMaterialsChanged(materials(blue));
    ASSERT_TRUE(QTest::qWaitFor([&] { return centreOf(ball.desktopPicture()) == qRgb(0, 0, 255); },
                                kWaitMs));
    // Until the late red has come, which must not win.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count("loadRemoteMaxBg: stale callback") == 1; },
                                kWaitMs));
    EXPECT_EQ(centreOf(ball.desktopPicture()), qRgb(0, 0, 255));
}

TEST_F(RemoteMaterials, AnotherCharacterNeverSpeaksWithThePreviousOnesFrames)
{
    QStringList frames;
    for (int index = 0; index < 4; ++index)
        frames << hostPicture(server, QStringLiteral("frame%1.png").arg(index), Qt::green,
                              {64, 24});
    ball.onFloatPageMaterialsChanged(materials({}, frames));
    // The argument picks the set of frames: false for float_max, true for the docked ones of
    // float_min.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ball.remoteFramesReady(false); }, kWaitMs));

    UserConfig::setCurrentAgentId(QStringLiteral("agent-b"));
    ball.onFloatPageMaterialsChanged(materials({}));
    // No wait here: the former frames must be gone when the call returns, not once something new
    // has loaded.
    EXPECT_FALSE(ball.remoteFramesReady(false));
}

TEST_F(RemoteMaterials, FramesOfACharacterThatIsNoLongerCurrentAreDropped)
{
    QStringList frames;
    for (int index = 0; index < 2; ++index)
        frames << hostPicture(server, QStringLiteral("late%1.png").arg(index), Qt::green, {64, 24});
    testing_support::LogCapture log;
    ball.onFloatPageMaterialsChanged(materials({}, frames));
    // The agent changes without new materials being announced, so only the agent id kept with the
    // batch can show that it is out of date.
    UserConfig::setCurrentAgentId(QStringLiteral("agent-b"));
    // Until the old character's frames have come, each of which must be dropped.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return log.count("stale batch (agent_id='agent-a' != current='agent-b')")
                   == int(frames.size());
        },
        kWaitMs));
    EXPECT_FALSE(ball.remoteFramesReady(false));
}

TEST_F(RemoteMaterials, TheDockedCharacterSpeaksWithItsOwnFramesAsSoonAsTheyLand)
{
    ball.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ball));
    ball.setMinimizedTransient(true);
    ball.showMiniSpeech(QStringLiteral("澜屿"), QStringLiteral("今晚一起上分吗？"), 2);
    lumiaro::PopupMiniBotView* character = ball.miniBotView(lumiaro::SpeechSlot::Lower);
    ASSERT_TRUE(character && character->avatarLabel());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !character->avatarLabel()->pixmap().isNull(); }, kWaitMs));
    // The frame shown before any download is not pure green, which lets green stand for the hosted
    // frames below.
    EXPECT_NE(centreOf(character->avatarLabel()->pixmap()), qRgb(0, 255, 0));

    // The character's own frames land while it still speaks: they show from the next frame on.
    QStringList frames;
    for (int index = 0; index < 4; ++index)
        frames << hostPicture(server, QStringLiteral("docked%1.png").arg(index), Qt::green,
                              {50, 50});
    ball.onFloatPageMaterialsChanged(materials({}, {}, frames));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ball.remoteFramesReady(true); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return centreOf(character->avatarLabel()->pixmap()) == qRgb(0, 255, 0); }, kWaitMs));
}

}
