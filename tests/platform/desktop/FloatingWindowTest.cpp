#include "platform/desktop/FloatingWindow.h"
#include "support/AtScale.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegion>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

xcb_atom_t atomOf(xcb_connection_t* connection, const char* name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, false, std::uint16_t(std::strlen(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

/// How often `state` stands in the window's `_NET_WM_STATE`.
int stateCount(xcb_connection_t* connection, xcb_window_t window, const char* state)
{
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, false, window,
                                                atomOf(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                                                0, 1024),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return 0;
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get()) / 4;
    return int(std::count(values, values + length, atomOf(connection, state)));
}

/// The rectangles of the window's input shape, as the X server holds them.
std::vector<xcb_rectangle_t> inputRectangles(const QWindow& window)
{
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    std::vector<xcb_rectangle_t> rectangles;
    const std::unique_ptr<xcb_shape_get_rectangles_reply_t, decltype(&std::free)> reply(
        xcb_shape_get_rectangles_reply(
            other,
            xcb_shape_get_rectangles(other, xcb_window_t(window.winId()), XCB_SHAPE_SK_INPUT),
            nullptr),
        &std::free);
    if (reply) {
        const xcb_rectangle_t* first = xcb_shape_get_rectangles_rectangles(reply.get());
        rectangles.assign(first, first + xcb_shape_get_rectangles_rectangles_length(reply.get()));
    }
    xcb_disconnect(other);
    return rectangles;
}

}

TEST(TaskbarHiding, PutsTheWindowOutOfTheTaskBarOnceAndTellsTheErrorOfAWindowThatIsGone)
{
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    const xcb_window_t id = xcb_generate_id(other);
    xcb_create_window(other, XCB_COPY_FROM_PARENT, id, screen->root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_flush(other);
    std::unique_ptr<QWindow> window(QWindow::fromWinId(WId(id)));
    ASSERT_TRUE(window && window->handle());

    const platform::TaskbarHiding first = platform::hideFromTaskbar(*window);
    EXPECT_EQ(first.styleError, 0);
    EXPECT_EQ(first.refreshError, 0);
    EXPECT_EQ(stateCount(other, id, "_NET_WM_STATE_SKIP_TASKBAR"), 1);
    EXPECT_EQ(stateCount(other, id, "_NET_WM_STATE_SKIP_PAGER"), 1);
    platform::hideFromTaskbar(*window);
    EXPECT_EQ(stateCount(other, id, "_NET_WM_STATE_SKIP_TASKBAR"), 1);

    xcb_destroy_window(other, id);
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    const platform::TaskbarHiding gone = platform::hideFromTaskbar(*window);
    EXPECT_EQ(gone.styleError, XCB_WINDOW);
    EXPECT_EQ(gone.refreshError, 0);
    xcb_disconnect(other);
}

TEST(InputRegion, LeavesNoGapBetweenItsRowsOnAScaledScreen)
{
    // The ratio is the application's, read once as it starts: the check runs in a process of
    // its own at a quarter more than the scale.
    EXPECT_TRUE(test::passesAtScale("InputRegion.DISABLED_AtAQuarterMore", "1.25"));
}

/// Started by the case above only.
TEST(InputRegion, DISABLED_AtAQuarterMore)
{
    ASSERT_EQ(qGuiApp->devicePixelRatio(), 1.25);
    QWindow window;
    window.resize(40, 40);
    window.create();
    // Two rows of different widths: each its own band, one under the other.
    platform::setInputRegion(window, QRegion(0, 1, 10, 1) + QRegion(0, 2, 5, 1));

    const std::vector<xcb_rectangle_t> rectangles = inputRectangles(window);
    ASSERT_FALSE(rectangles.empty());
    // Logical rows 1 and 2 are the device's rows from 1.25 to 3.75, rounded: 1, 2 and 3.
    for (int row = 1; row <= 3; ++row) {
        const bool covered = std::any_of(rectangles.begin(), rectangles.end(), [&](const auto& r) {
            return r.x == 0 && r.y <= row && row < r.y + r.height;
        });
        EXPECT_TRUE(covered) << "a click on row " << row << " falls through the window";
    }
    const bool below = std::any_of(rectangles.begin(), rectangles.end(),
                                   [](const auto& r) { return r.y + r.height > 4; });
    EXPECT_FALSE(below) << "the region reaches past what was asked";
}

TEST(InputRegion, TakesThePointerJustWhereItsShapeIsDrawnAtEachScale)
{
    // Each scale in a process of its own, as the application reads its ratio once as it starts.
    for (const char* factor : {"1", "1.25", "1.5"}) {
        SCOPED_TRACE(factor);
        EXPECT_TRUE(test::passesAtScale("InputRegion.DISABLED_MatchesTheDrawing", factor));
    }
}

/// Started by the case above only.
TEST(InputRegion, DISABLED_MatchesTheDrawing)
{
    const double ratio = qGuiApp->devicePixelRatio();
    QWindow window;
    window.resize(120, 120);
    window.create();
    // A round avatar, an oval pet and a panel with a tab under it, in bands of rows.
    const QRegion shape = QRegion(QRect(3, 2, 37, 37), QRegion::Ellipse)
                          + QRegion(QRect(41, 5, 53, 71), QRegion::Ellipse) + QRegion(7, 80, 33, 9)
                          + QRegion(11, 89, 17, 13);
    platform::setInputRegion(window, shape);
    const std::vector<xcb_rectangle_t> clickable = inputRectangles(window);
    ASSERT_FALSE(clickable.empty());

    // Painted as the window's own pixels are, at the screen's ratio.
    QImage drawn(QSize(120, 120) * ratio, QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    for (const QRect& rect : shape)
        painter.fillRect(rect, Qt::red);
    painter.end();

    int fallThrough = 0;
    int swallowed = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const bool shown = qAlpha(drawn.pixel(x, y)) > 0;
            const bool takes = std::any_of(clickable.begin(), clickable.end(), [&](const auto& r) {
                return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
            });
            fallThrough += shown && !takes;
            swallowed += takes && !shown;
        }
    }
    EXPECT_EQ(fallThrough, 0) << "device pixels drawn where a click falls through at " << ratio;
    EXPECT_EQ(swallowed, 0) << "device pixels taking clicks beside the shape at " << ratio;
}
