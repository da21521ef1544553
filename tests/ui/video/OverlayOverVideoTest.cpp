/*
 * Compares pixels of the desktop before and after an overlay opens over a page that is half
 * playing video and half plain white. The desktop is grabbed, not the widgets, so the result
 * includes how the video layer and the overlay are really stacked. Both tests share
 * expectDimmedOverVideo and differ in the window: a frameless QWidget that is itself the page, and
 * a WindowBase that holds the page in its content area.
 */
#include "Clips.h"
#include "ui/dialogs/OverlayDialog.h"
#include "ui/video/VideoPageBackground.h"
#include "ui/window/WindowBase.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using lumiaro::VideoPageBackground;
using lumiaro::WindowBase;
using test::waitUntil;

namespace {

constexpr QRect kWindow{40, 40, 960, 540};
constexpr int kCornerRadius = 8;
/// The overlay's black at 153 of 255 leaves 40 % of what lies under it; 60 % allows for rounding.
constexpr int kDimmedShare = 6;
constexpr int kShares = 10;

/// What the desktop shows, through the compositor.
QImage onScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// The strongest channel counts, so a saturated colour is not taken for a dark one: (200, 0, 0)
// gives 200.
int brightness(QColor colour)
{
    return std::max({colour.red(), colour.green(), colour.blue()});
}

/// Opens an overlay over `page`, whose left half is a playing background video and whose right
/// half is plain white, and expects both halves dimmed on the screen.
void expectDimmedOverVideo(QWidget& window, QWidget* page)
{
    page->setStyleSheet(QStringLiteral("background: white;"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto* background = new VideoPageBackground(page);
    background->setGeometry(0, 0, page->width() / 2, page->height());
    background->setRoundedCorners(true, kCornerRadius);
    QSignalSpy ready(background, &VideoPageBackground::backgroundVideoReady);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Set once more because showing the window can resize the page, as a layout does in the host
    // window, and the first geometry used the earlier size.
    background->setGeometry(0, 0, page->width() / 2, page->height());
    background->setBackgroundVideo(clips::countdownPath());
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }));
    test::runEventsFor(std::chrono::milliseconds(300));
    // On a 960 by 540 page these are (720, 270) in the white half and (240, 67) in the video half,
    // in desktop coordinates as the grab needs them.
    const QPoint plain = page->mapToGlobal(QPoint(page->width() * 3 / 4, page->height() / 2));
    const QPoint video = page->mapToGlobal(QPoint(page->width() / 4, page->height() / 8));
    // The compositor shows the page in its own time.
    QImage before;
    // The last grab of this wait stays in `before` and is the measure for both points, so it has
    // to be taken before the overlay exists.
    ASSERT_TRUE(waitUntil([&] {
        before = onScreen();
        return before.pixelColor(plain) == QColor(Qt::white);
    }));
    auto* overlay = new OverlayDialog(page);
    overlay->show();
    overlay->raise();
    // White gives a limit of 255 * 6 / 10 = 153, and 40 % of white is 102, which passes. A point
    // that was black before can never pass, since 0 < 0 is false, so the video point must lie on a
    // lit part of the picture.
    const auto dimmed = [&](const QImage& screen, QPoint point) {
        return brightness(screen.pixelColor(point))
               < brightness(before.pixelColor(point)) * kDimmedShare / kShares;
    };
    QImage after;
    EXPECT_TRUE(waitUntil([&] {
        after = onScreen();
        return dimmed(after, plain) && dimmed(after, video);
    }));
    // The wait tells only that it ran out of time; checking each point again names the one that
    // stayed bright.
    for (const QPoint point : {plain, video})
        EXPECT_LT(brightness(after.pixelColor(point)),
                  brightness(before.pixelColor(point)) * kDimmedShare / kShares)
            << "not dimmed at " << point.x() << "," << point.y();
}

}

TEST(OverlayOverVideo, DimsAPlayingVideoInAPlainWindow)
{
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setGeometry(kWindow);
    expectDimmedOverVideo(window, &window);
}

TEST(OverlayOverVideo, DimsAPlayingVideoInTheHostWindow)
{
    WindowBase window;
    window.setGeometry(kWindow);
    auto* page = new QWidget;
    // The layout without margins gives the page the whole content area; the page has no size of
    // its own until then.
    auto* column = new QVBoxLayout(window.contentArea());
    column->setContentsMargins({});
    column->addWidget(page);
    expectDimmedOverVideo(window, page);
}
