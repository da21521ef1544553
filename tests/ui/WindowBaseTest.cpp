#include "support/desktop/DesktopRoundTrip.h"
#include "support/desktop/RealPointer.h"
#include "support/server/Wait.h"

#include "ui/page/BaseWidget.h"
#include "ui/window/FrameGeometry.h"
#include "ui/window/WindowBase.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace lumiaro;

namespace {

class Page : public BaseWidget {
public:
    using BaseWidget::BaseWidget;
    PageId pageId() const override { return PageId{}; }
};

/// A window on screen at a known place, ready for the pointer.
void place(WindowBase& window, const QRect& geometry)
{
    window.setGeometry(geometry);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The window manager places the window after it is exposed, in its own time.
    desktop::waitForDesktop();
}

}

TEST(WindowBase, TheUserDragsAFramelessWindowByItsCaptionOnDesktop)
{
    if (!RealPointer::available())
        GTEST_SKIP() << "needs the private desktop";
    WindowBase window;
    place(window, {200, 150, 960, 540});
    const QPoint start = window.frameGeometry().topLeft();

    // The window manager moves the window, and takes it over from the first step or two on.
    constexpr int kSteps = 40;
    constexpr int kTakeOver = 2 * 150 / kSteps + 1;
    RealPointer pointer;
    const QPoint grip = window.mapToGlobal(QPoint(400, 20));
    pointer.moveTo(grip);
    pointer.press();
    pointer.dragTo(grip + QPoint(150, 80), kSteps);
    pointer.release();
    // The window manager moves the window after the drag, in its own time.
    const auto near = [&](QPoint moved) {
        return std::abs(moved.x() - 150) <= kTakeOver && std::abs(moved.y() - 80) <= kTakeOver;
    };
    EXPECT_TRUE(test::waitUntil([&] { return near(window.frameGeometry().topLeft() - start); }));

    const QPoint moved = window.frameGeometry().topLeft() - start;
    EXPECT_NEAR(moved.x(), 150, kTakeOver);
    EXPECT_NEAR(moved.y(), 80, kTakeOver);
    EXPECT_EQ(window.size(), QSize(960, 540));
}

TEST(WindowBase, TheUserDragsAFramelessWindowByItsPageOnDesktop)
{
    if (!RealPointer::available())
        GTEST_SKIP() << "needs the private desktop";
    WindowBase window;
    window.setCaptionBarVisible(false);
    auto* stack = new QVBoxLayout(window.contentArea());
    stack->setContentsMargins({});
    stack->addWidget(new Page);
    place(window, {200, 150, 960, 540});
    const QPoint start = window.frameGeometry().topLeft();

    RealPointer pointer;
    pointer.moveTo(window.mapToGlobal(QPoint(400, 20)));
    pointer.press();
    pointer.dragTo(window.mapToGlobal(QPoint(400, 20)) + QPoint(150, 80));
    pointer.release();
    // The window manager moves the window after the drag, in its own time.
    EXPECT_TRUE(test::waitUntil(
        [&] { return window.frameGeometry().topLeft() == start + QPoint(150, 80); }));
    EXPECT_EQ(window.frameGeometry().topLeft(), start + QPoint(150, 80));
}

TEST(WindowBase, TheUserResizesByTheCornerKeepingTheRatioOnDesktop)
{
    if (!RealPointer::available())
        GTEST_SKIP() << "needs the private desktop";
    WindowBase window;
    window.setFixedAspectRatio({16, 9}, {640, 360});
    QSignalSpy settled(&window, &WindowBase::geometrySettled);
    place(window, {200, 150, 960, 540});
    // The first size of the window comes to rest before the drag starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settled.isEmpty(); }, 5000));
    settled.clear();
    const QPoint topLeft = window.geometry().topLeft();

    RealPointer pointer;
    // Inside the rounded corner, which takes no input beyond its curve.
    const QPoint corner = window.mapToGlobal(QPoint(window.width() - 4, window.height() - 4));
    pointer.moveTo(corner);
    pointer.press();
    pointer.dragTo(corner + QPoint(200, 20));
    EXPECT_TRUE(window.isInSizeMove());
    pointer.release();
    ASSERT_TRUE(settled.wait(1000));
    EXPECT_FALSE(window.isInSizeMove());

    EXPECT_EQ(window.geometry().topLeft(), topLeft) << "the opposite corner moved";
    EXPECT_GT(window.width(), 960);
    EXPECT_NEAR(window.width() * 9.0 / window.height(), 16.0, 0.05)
        << window.width() << "x" << window.height();

    // Shrinking far stops at the minimum, still at the ratio.
    const QPoint newCorner = window.mapToGlobal(QPoint(window.width() - 4, window.height() - 4));
    pointer.moveTo(newCorner);
    pointer.press();
    pointer.dragTo(newCorner - QPoint(900, 600));
    pointer.release();
    // The window manager resizes the window after the drag, in its own time.
    EXPECT_TRUE(test::waitUntil([&] { return window.size() == QSize(640, 360); }));
    EXPECT_EQ(window.size(), QSize(640, 360));
}

TEST(WindowBase, AnEdgeAloneDoesNotResizeUnderTheRatioLockOnDesktop)
{
    if (!RealPointer::available())
        GTEST_SKIP() << "needs the private desktop";
    WindowBase window;
    window.setFixedAspectRatio({16, 9}, {640, 360});
    place(window, {200, 150, 960, 540});

    RealPointer pointer;
    const QPoint edge = window.mapToGlobal(QPoint(window.width() - 2, window.height() / 2));
    pointer.moveTo(edge);
    pointer.press();
    pointer.dragTo(edge + QPoint(200, 0));
    pointer.release();
    // Time for the window manager's resize after the drag, which must not come.
    QTest::qWait(100);
    EXPECT_EQ(window.size(), QSize(960, 540));
}

namespace {

constexpr const char* kScaledChild = "WINDOW_BASE_TEST_SCALED_SCREEN";

/// Whether a left press at `point` starts a resize. The press is let go over no button.
bool pressResizes(WindowBase& window, QPoint point)
{
    QWindow* handle = window.windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, {}, point);
    const bool resizing = window.isInSizeMove();
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(window.width() / 2, 300));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isInSizeMove(); }, 5000));
    return resizing;
}

// The rim over a caption button is 4 device pixels at the screen's ratio; elsewhere it stays
// 8 logical pixels.
void checkRimOverTheCloseButton(double ratio, int rim)
{
    WindowBase window;
    window.resize(960, 540);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_DOUBLE_EQ(window.devicePixelRatioF(), ratio);
    for (int fromRight = 1; fromRight <= 5; ++fromRight)
        EXPECT_EQ(pressResizes(window, QPoint(window.width() - fromRight, 20)), fromRight <= rim)
            << fromRight << " px from the right, over the close button";
    EXPECT_TRUE(pressResizes(window, QPoint(window.width() - 5, 300)))
        << "the ordinary rim is wider";
}

}

TEST(WindowBase, TheRimOverACaptionButtonIsFourDevicePixels)
{
    if (qEnvironmentVariableIsSet(kScaledChild)) {
        checkRimOverTheCloseButton(2.0, 2);
        return;
    }
    checkRimOverTheCloseButton(1.0, 4);
    // The ratio is chosen when the application starts, so the case runs again in a process of its
    // own.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_SCALE_FACTOR", "2");
    environment.insert(kScaledChild, "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=WindowBase.TheRimOverACaptionButtonIsFourDevicePixels"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(FrameGeometry, AspectSizingKeepsTheRatioAndTheMinimum)
{
    const AspectLock lock{{16, 9}, {1152, 648}};
    const struct {
        QSize proposed;
        QSize sized;
    } cases[] = {
        {{1600, 900}, {1600, 900}},
        {{1600, 1000}, {1778, 1000}}, // too narrow: the width follows the height
        {{2000, 900}, {2000, 1125}}, // too flat: the height follows the width
        {{800, 450}, {1152, 648}},
        {{1152, 10}, {1152, 648}},
    };
    for (const auto& [proposed, sized] : cases)
        EXPECT_EQ(aspectSized(proposed, lock), sized)
            << proposed.width() << "x" << proposed.height();
}

TEST(FrameGeometry, OnlyCornersCountUnderTheLockAndOnlyResizableDirectionsEver)
{
    const QSize window(1000, 600);
    const ResizeBorder both{8, Qt::Horizontal | Qt::Vertical};
    const ResizeBorder cornersOnly{8, Qt::Horizontal | Qt::Vertical, true};
    const ResizeBorder widthOnly{8, Qt::Horizontal};
    const struct {
        QPoint point;
        ResizeBorder border;
        Qt::Edges edges;
    } cases[] = {
        {{2, 2}, both, Qt::LeftEdge | Qt::TopEdge},
        {{999, 599}, both, Qt::RightEdge | Qt::BottomEdge},
        {{999, 300}, both, Qt::RightEdge},
        {{500, 300}, both, {}},
        {{999, 300}, cornersOnly, {}},
        {{999, 599}, cornersOnly, Qt::RightEdge | Qt::BottomEdge},
        {{500, 599}, widthOnly, {}},
        {{0, 599}, widthOnly, Qt::LeftEdge},
        {{8, 300}, both, {}},
        {{7, 300}, both, Qt::LeftEdge},
    };
    for (const auto& [point, border, edges] : cases)
        EXPECT_EQ(resizeEdgesAt(point, window, border), edges) << point.x() << "," << point.y();
}

TEST(WindowBase, ContrastTextIsBlackOnLightAndWhiteOnDark)
{
    EXPECT_EQ(contrastTextColor(QColor("#181B22")), QColor(Qt::white));
    EXPECT_EQ(contrastTextColor(QColor(Qt::white)), QColor(Qt::black));
    EXPECT_EQ(contrastTextColor(QColor("#777777")), QColor(Qt::black));
    EXPECT_EQ(contrastTextColor(QColor("#707070")), QColor(Qt::white));
}

namespace {

/// A window of one flat picture, and the colour its middle shows.
class Backgrounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_window.setCaptionBarVisible(false);
        m_window.resize(320, 200);
    }

    QString picture(QColor colour)
    {
        QImage image(64, 40, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_folder.filePath(colour.name().mid(1) + ".png");
        EXPECT_TRUE(image.save(path));
        return path;
    }

    /// After every read has finished and its completion has run.
    void settle()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QColor middle() { return m_window.grab().toImage().pixelColor(160, 100); }

    QTemporaryDir m_folder;
    WindowBase m_window;
};

}

TEST_F(Backgrounds, APictureReadOnAWorkerIsInTheFirstPaintThatShowsIt)
{
    m_window.loadBackgroundImage(picture(Qt::red));
    EXPECT_EQ(middle(), QColor(Qt::red)) << "painted at once, without an event loop";
}

TEST_F(Backgrounds, TheLastRequestWinsWhicheverWayEachIsRead)
{
    enum class Way { Now, OnAWorker };
    const struct {
        Way first;
        Way second;
    } cases[] = {
        {Way::OnAWorker, Way::Now},
        {Way::OnAWorker, Way::OnAWorker},
        {Way::Now, Way::OnAWorker},
    };
    for (const auto& [first, second] : cases) {
        const auto request = [&](Way way, const QString& path) {
            way == Way::Now ? m_window.setBackgroundImage(path)
                            : m_window.loadBackgroundImage(path);
        };
        request(first, picture(Qt::red));
        request(second, picture(Qt::blue));
        settle();
        EXPECT_EQ(middle(), QColor(Qt::blue)) << int(first) << "," << int(second);
    }
}

TEST_F(Backgrounds, AnUnreadablePictureKeepsTheOldOneAndSaysWhichFileFailed)
{
    m_window.setBackgroundImage(picture(Qt::green));
    QSignalSpy failed(&m_window, &WindowBase::backgroundImageLoadFailed);
    const QString missing = m_folder.filePath("missing.png");
    m_window.loadBackgroundImage(missing);
    settle();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), missing);
    EXPECT_FALSE(failed.at(0).at(1).toString().isEmpty());
    EXPECT_EQ(middle(), QColor(Qt::green));
}
