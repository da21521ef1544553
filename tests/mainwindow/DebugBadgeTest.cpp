/*
 * Checks a small badge at the lower-right corner of a host window: its size and place, the part of
 * it that takes clicks, how its beetle is painted, and what a left click copies. The window cases
 * start from shownBadge and must test its result for null before using it; the painting case draws
 * into an image and needs no window. Window changes reach the badge through the event loop, so
 * most checks after a resize, a move or a minimize wait for a condition instead of reading it at
 * once.
 */
#include "mainwindow/DebugBadgeWidget.h"
#include "ui/toast/ToastWidget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using lumiaro::DebugBadgeWidget;

namespace {

/// Shows `host` at 1280 × 720 and active, with a badge; the badge once it shows, else null.
DebugBadgeWidget* shownBadge(QWidget& host)
{
    host.resize(1280, 720);
    auto* badge = new DebugBadgeWidget(&host);
    host.show();
    host.activateWindow();
    if (!QTest::qWaitForWindowActive(&host) || !QTest::qWaitFor([&] { return badge->isVisible(); }))
        return nullptr;
    return badge;
}

}

TEST(DebugBadge, FollowsTheHostsCornerAndShowsOnlyWithIt)
{
    QWidget host;
    DebugBadgeWidget* const badge = shownBadge(host);
    ASSERT_TRUE(badge) << "the host never became active with its badge on show";
    const int side = badge->width();
    // 70 × 1280 / 1920 is 46.67, which rounds to 47; at a host width of 960 the same sum gives
    // exactly 35.
    EXPECT_EQ(side, 47) << "70 design pixels at 1280 / 1920";
    // The window manager's first report of a new window may still carry its creation place.
    const QPoint corner = host.mapToGlobal(QPoint(1280 - side, 720 - side));
    // The position is compared in global coordinates because the badge is placed as a window of
    // its own. Inside the host the corner is (1280 - 47, 720 - 47) = (1233, 673).
    EXPECT_TRUE(QTest::qWaitFor([&] { return badge->pos() == corner; })) << badge->pos().x();
    EXPECT_FALSE(badge->mask().contains(QPoint(2, 2))) << "the upper-left half lets clicks by";
    EXPECT_TRUE(badge->mask().contains(QPoint(side - 3, side - 3)));
    if (const QByteArray folder = qgetenv("LUMIARO_SCREENSHOT_DIR"); !folder.isEmpty())
        badge->grab().scaled(side * 4, side * 4).save(QString::fromUtf8(folder) + "/badge.png");

    host.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !badge->isVisible(); }));
    host.showNormal();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return badge->isVisible(); }));
    host.resize(960, 540);
    ASSERT_TRUE(QTest::qWaitFor([&] { return badge->width() == 35; }));
    const QPoint smaller = host.mapToGlobal(QPoint(960 - 35, 540 - 35));
    EXPECT_TRUE(QTest::qWaitFor([&] { return badge->pos() == smaller; })) << badge->pos().x();
    host.hide();
    // No wait here: the badge has to be hidden by the time the host's hide() returns.
    EXPECT_FALSE(badge->isVisible());
}

TEST(DebugBadge, TheBeetleIsRedWithWhiteSpotsOrWhiteInGray)
{
    for (const bool gray : {false, true}) {
        QImage image(64, 64, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it is cleared before anything is painted on it.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(32, 32);
        DebugBadgeWidget::drawBeetle(painter, 40, gray);
        painter.end();
        const QColor body = image.pixelColor(32 + 10, 32 - 14);
        EXPECT_EQ(body, gray ? QColor(Qt::white) : QColor(255, 59, 48)) << gray;
        const QColor spot = image.pixelColor(32 - 10, 32 - 5);
        EXPECT_EQ(spot, gray ? QColor(Qt::black) : QColor(Qt::white)) << gray;
    }
}

TEST(DebugBadge, OnlyALeftClickReleasedOnTheBadgeCopiesTheIds)
{
    QWidget host;
    DebugBadgeWidget* const badge = shownBadge(host);
    ASSERT_TRUE(badge) << "the host never became active with its badge on show";
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString untouched = QStringLiteral("untouched");
    clipboard->setText(untouched);
    // Four pixels in from the lower-right corner, which lies in the half of the mask that takes
    // clicks.
    const QPoint inside(badge->width() - 4, badge->height() - 4);

    QTest::mouseClick(badge, Qt::RightButton, {}, inside);
    QTest::mousePress(badge, Qt::LeftButton, {}, inside);
    // The release lies right of the badge and above it, so the press before it does not count as a
    // click.
    QTest::mouseRelease(badge, Qt::LeftButton, {}, QPoint(badge->width() + 5, -5));
    EXPECT_EQ(clipboard->text(), untouched);
    EXPECT_EQ(ToastWidget::current(), nullptr);

    // Nobody is signed in here: the empty ids are copied all the same.
    QTest::mouseClick(badge, Qt::LeftButton, {}, inside);
    EXPECT_EQ(clipboard->text(), QStringLiteral("userId: \ntamsel36: "));
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), "UserId、Tamsel36已复制，日志已上传");
    ToastWidget::current()->close();
    // Waits for work still on the global pool, so that none of it runs on into a later case.
    QThreadPool::globalInstance()->waitForDone();
}
