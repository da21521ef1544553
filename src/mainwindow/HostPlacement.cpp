/*
 * Fits a 16:9 window into the free area of a screen and centres it there. The width is limited
 * first; if the height that follows is too large, the height is limited and the width derived from
 * it.
 */
#include "mainwindow/HostPlacement.h"

#include "core/log/Log.h"

#include <algorithm>
#include <cmath>

namespace lumiaro {
namespace {

int scaled(int length, int numerator, int denominator)
{
    return int(std::lround(double(length) * numerator / denominator));
}

// The stored height only tells whether a size was stored: 1000 by 600 gives the minimum width,
// 1152.
int wantedWidth(int storedWidth, int storedHeight)
{
    if (storedWidth < 1 || storedHeight < 1)
        return HostPlacement::kDefaultSize.width();
    const int width = std::max(storedWidth, HostPlacement::kMinimumSize.width());
    writeLog(LogInfo, "MainWindow", "恢复上次窗口尺寸: 记录 %dx%d → 采用宽 %d", storedWidth,
             storedHeight, width);
    return width;
}

}

HostPlacement placeHostWindow(QRect available, int storedWidth, int storedHeight)
{
    const int across = HostPlacement::kAspect.width();
    const int down = HostPlacement::kAspect.height();
    const int wanted = wantedWidth(storedWidth, storedHeight);

    int width = std::min(wanted, available.width());
    int height = scaled(width, down, across);
    // With 1920 by 1000 free and 1900 wanted, the height would be 1069, so the window becomes 1778
    // by 1000.
    if (height > available.height()) {
        height = std::min(scaled(wanted, down, across), available.height());
        width = scaled(height, across, down);
    }
    const QSize minimum = HostPlacement::kMinimumSize;
    return {QRect(available.left() + (available.width() - width) / 2,
                  available.top() + (available.height() - height) / 2, width, height),
            available.width() >= minimum.width() && available.height() >= minimum.height()};
}

}
