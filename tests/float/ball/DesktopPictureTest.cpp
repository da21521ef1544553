#include "core/config/UserConfig.h"
#include "float/ball/AvatarPanelView.h"
#include "float/ball/DesktopPictures.h"
#include "float/ball/VyrPopupBall.h"
#include "game/BuddyPlayStatus.h"
#include "support/game/PlaySessionOver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

namespace {

constexpr int kShownMs = 5000;
const QString kCommonPicture =
    QStringLiteral(":/Lumiaro/resources/") + QLatin1String(lumiaro::kCommonDesktopPicture);

QImage pixelsOf(const QPixmap& picture)
{
    return picture.toImage().convertToFormat(QImage::Format_ARGB32);
}

QPixmap avatarShown(const VyrPopupBall& ball)
{
    return static_cast<const lumiaro::AvatarPanelView*>(ball.avatarPanel())->label()->pixmap();
}

class DesktopPicture : public testing::Test {
protected:
    void SetUp() override
    {
        UserConfig::setUserId(QStringLiteral("picture-user"));
        // A character without a picture of its own shows the common one.
        UserConfig::setCurrentAgentId(QStringLiteral("agent-without-picture"));
    }
    void TearDown() override { UserConfig::setUserId({}); }
};

}

// The ball is built hidden at start-up; its picture is decoded no earlier than it is shown, and
// the shown ball has it at once.
TEST_F(DesktopPicture, AHiddenBallHasItsPictureTheMomentItIsShown)
{
    lumiaro::buddy::BuddyPlayStatus play;
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    EXPECT_TRUE(avatarShown(ball).isNull());

    ball.show();
    EXPECT_FALSE(avatarShown(ball).isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ball, kShownMs));
    EXPECT_EQ(pixelsOf(ball.desktopPicture()), pixelsOf(QPixmap(kCommonPicture)));
    EXPECT_FALSE(avatarShown(ball).isNull());
}

// The picture is decoded ahead once a window of the user's is up; a character chosen after that
// still brings its own picture with the ball.
TEST_F(DesktopPicture, TheCharacterChosenWhileTheBallWasHiddenIsTheOneShown)
{
    lumiaro::buddy::BuddyPlayStatus play;
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    QWidget first;
    first.setWindowTitle(QStringLiteral("first"));
    first.resize(200, 100);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first, kShownMs));
    // The decoding ahead is queued by the exposure that showed the first window.
    QCoreApplication::processEvents();

    UserConfig::setCurrentAgentId(QStringLiteral("A03a809d63b42845fd1cab955c6942ac7"));
    ball.onFloatPageMaterialsChanged(QStringLiteral("{}"));
    ball.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ball, kShownMs));
    EXPECT_FALSE(avatarShown(ball).isNull());
    const QPixmap own(QStringLiteral(":/Lumiaro/resources/")
                      + QLatin1String(lumiaro::kDefaultCharacterPicture));
    ASSERT_NE(pixelsOf(own), pixelsOf(QPixmap(kCommonPicture)));
    EXPECT_EQ(pixelsOf(ball.desktopPicture()), pixelsOf(own));
}
