/*
 * Estimates by sampling whether other programs hide a window: the window on top is looked up at
 * points spread over its bounds, and the number that belong to this program decides.
 */
#include "float/WindowCover.h"

#include "platform/desktop/OtherWindows.h"

#include <QCoreApplication>

namespace lumiaro {

int countGridPoints(int x, int y, int width, int height,
                    const std::function<bool(int px, int py)>& visit)
{
    int counted = 0;
    for (int row = 0; row < kCoverGridSide; ++row)
        for (int column = 0; column < kCoverGridSide; ++column) {
            // Points sit at the middle of each cell, off the edges: with x 200 and width 100 the
            // columns fall at 216, 250 and 283.
            const int px = x + int((column + 0.5) / kCoverGridSide * width);
            const int py = y + int((row + 0.5) / kCoverGridSide * height);
            if (visit(px, py))
                ++counted;
        }
    return counted;
}

bool isWindowMostlyCovered(platform::WindowHandle window)
{
    namespace windows = platform::windows;
    if (window == platform::WindowHandle::none || !windows::isShown(window)
        || windows::isMinimized(window))
        return false;
    const std::optional<windows::Bounds> place = windows::bounds(window);
    if (!place || place->width <= 0 || place->height <= 0)
        return false;
    const auto ownPid = std::uint64_t(QCoreApplication::applicationPid());
    const int own =
        countGridPoints(place->x, place->y, place->width, place->height, [&](int px, int py) {
            const platform::WindowHandle top = windows::topLevelAt(px, py);
            // A point where no window is found counts as not ours, the same as one under another
            // program.
            return top == window
                   || (top != platform::WindowHandle::none && windows::processId(top) == ownPid);
        });
    return mostlyCovered(own);
}

}
