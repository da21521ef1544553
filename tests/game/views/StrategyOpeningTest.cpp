/*
 * Runs the whole strategy window on a real desktop, with a picture and a clip from the build
 * folder as its contents. Each case builds its own play status and hands its media service to the
 * window, shows the window and waits until it is exposed before it looks at anything. Loading,
 * playing and placing finish later in the event loop, so their results are awaited through signals
 * or polling. Log lines stand in for what the window does not tell by itself.
 */
#include "game/BuddyPlayStatus.h"
#include "game/PlayMediaUrlService.h"
#include "game/views/GameStrategyWidget.h"
#include "ui/imagekit/ImageView.h"

#include "support/BuildFolders.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumiaro;

namespace {

QUrl clip()
{
    return QUrl::fromLocalFile(
        QString::fromStdString((test::buildFolder() / "devserver/media/chat/clip.mp4").string()));
}

QUrl picture()
{
    return QUrl::fromLocalFile(
        QString::fromStdString((test::buildFolder() / "devserver/media/chat/clip.jpg").string()));
}

}

TEST(StrategyWindow, Is700By400AboveEverythingAndOutOfTheTaskbarOnAFullHdScreen)
{
    lumiaro::buddy::BuddyPlayStatus play;
    GameStrategyWidget window{play.media()};
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(700, 400));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    // Both corners are the last pixel inside their rectangle, so the difference is the plain
    // margin of 16 pixels on each axis. The desktop may move the window after it is exposed, hence
    // the wait.
    const QRect area = window.screen()->availableGeometry();
    EXPECT_TRUE(test::waitUntil(
        [&] { return window.geometry().bottomRight() == area.bottomRight() - QPoint(16, 16); }));
}

TEST(StrategyWindow, KeepsTheStoredSizeAndOpensAboveTheBall)
{
    lumiaro::buddy::BuddyPlayStatus play;
    GameStrategyWidget window{play.media()};
    // 2000 is wider than the window may get, so it opens at its largest, 840 × 480. Width and
    // anchor are set before show, as the first placement uses them.
    window.applyPreferredWidth(2000);
    window.setAnchor(QRect(300, 900, 80, 80), 10);
    QSignalSpy sizes(&window, &GameStrategyWidget::sizeSaved);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(840, 480));
    // The left edges meet at 300, and the top is 900 - 480 - 10 = 410.
    EXPECT_TRUE(test::waitUntil([&] { return window.pos() == QPoint(300, 900 - 480 - 10); }))
        << window.x() << "," << window.y();
    window.close();
    ASSERT_GE(sizes.count(), 1);
    EXPECT_EQ(sizes.last().at(0).toSize(), QSize(840, 480));
    // 100 is below the smallest width, so the smallest size comes back.
    EXPECT_EQ(strategySizeForWidth(100, {490, 280}, {840, 480}), QSize(490, 280));
}

TEST(StrategyWindow, ShowsAnImageAndAFailureThatRetriesOnClick)
{
    testing_support::LogCapture log;
    lumiaro::buddy::BuddyPlayStatus play;
    GameStrategyWidget window{play.media()};
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy loaded(&window, &GameStrategyWidget::imageLoaded);
    QSignalSpy errors(&window, &GameStrategyWidget::errorOccurred);

    EXPECT_TRUE(window.showImage(picture()));
    // The same picture is asked for while it still loads: the call succeeds, but joins the running
    // request, so a single load is reported.
    EXPECT_TRUE(window.showImage(picture()));
    EXPECT_EQ(log.count("Image request already loading, reuse request="), 1);
    ASSERT_TRUE(test::waitUntil([&] { return loaded.count() == 1; }));
    EXPECT_EQ(window.contentType(), GameStrategyWidget::Image);
    // The picture follows the window's size.
    auto* view = window.findChild<ImageView*>("videoPlayerImageLayer");
    ASSERT_NE(view, nullptr);
    // The spy starts after the first load has finished, so what it catches comes from the resize.
    QSignalSpy reloaded(view, &ImageView::loadFinished);
    window.resize(840, 480);
    EXPECT_TRUE(test::waitUntil([&] { return !reloaded.isEmpty(); }));

    // The file must not exist in the temporary folder, as the failure rests on that.
    const QUrl missing = QUrl::fromLocalFile(QDir::temp().filePath("no-such-strategy.png"));
    window.showImage(missing);
    ASSERT_TRUE(test::waitUntil([&] { return errors.count() == 1; }));
    EXPECT_EQ(window.contentType(), GameStrategyWidget::Empty);
    EXPECT_TRUE(window.errorLabel()->isVisible());
    EXPECT_EQ(window.errorLabel()->text(), "视频/图片加载失败，点击重试");
    QTest::mouseClick(window.errorLabel(), Qt::LeftButton);
    EXPECT_EQ(log.count("重试加载内容: type=2"), 1);
}

TEST(StrategyWindow, ClosesThreeSecondsAfterAVideoPlayedToItsEnd)
{
    lumiaro::buddy::BuddyPlayStatus play;
    // The window deletes itself when it closes, so it lives on the heap, and the QPointer turns
    // null at that moment.
    auto* window = new GameStrategyWidget(play.media());
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<GameStrategyWidget> alive = window;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(window->playVideo(clip()));
    EXPECT_EQ(window->contentType(), GameStrategyWidget::Video);
    // The wait has to cover the clip's own length as well as the delay before the close.
    ASSERT_TRUE(test::waitUntil([&] { return !alive; }, std::chrono::seconds(15)));
}

TEST(StrategyWindow, TheSwitchTurnsAutomaticOpeningOff)
{
    lumiaro::buddy::BuddyPlayStatus play;
    GameStrategyWidget window{play.media()};
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The setting starts switched on; without that the click below would turn it on instead of
    // off.
    ASSERT_TRUE(play.media().autoInvoke());
    window.autoWakeCheck()->click();
    EXPECT_FALSE(play.media().autoInvoke());
    EXPECT_FALSE(window.autoWakeCheck()->isChecked());
}
