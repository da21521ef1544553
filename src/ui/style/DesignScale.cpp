/*
 * Derives the layout scale from the width of a widget's top-level window and logs it when
 * something about that window has changed. The `last` record serves that comparison; it is shared
 * by all callers and holds one window at a time, so calls that alternate between two windows log
 * at each switch. It has no lock, which ties the function to one thread.
 */
#include "ui/style/DesignScale.h"

#include "core/log/Log.h"

#include <QWidget>

#include <cmath>

namespace DesignScale {
namespace {

constexpr double kRatioTolerance = 0.001;

/// What the last logged call saw. Layouts ask for the scale all the time, so only a change is
/// logged.
struct LastCall {
    // Kept for comparing addresses and not dereferenced, so it may outlive the window.
    const void* window = nullptr;
    int width = -1;
    int height = -1;
    double ratio = -1.0;
    double scale = -1.0;
    QRect geometry;
};

LastCall last;

void logChange(const QWidget& anchor, const QWidget& window, const QRect& geometry, double ratio,
               double factor)
{
    const QRect frame = window.frameGeometry();
    writeLog(LogInfo, "DpiTrace",
             "DesignScale::scale changed: anchor=%s top=%s topSize=%dx%d geo=%dx%d+%d+%d "
             "frame=%dx%d+%d+%d dpr=%.3f scale=%.3f",
             anchor.metaObject()->className(), window.metaObject()->className(), window.width(),
             window.height(), geometry.width(), geometry.height(), geometry.x(), geometry.y(),
             frame.width(), frame.height(), frame.x(), frame.y(), ratio, factor);
}

}

double scale(const QWidget* widget)
{
    const QWidget* window = widget ? widget->window() : nullptr;
    // Before a window has a width, the fallback is returned and `last` is left as it was.
    if (!window || window->width() <= 0)
        return kScaleWithoutWindow;
    const int width = window->width();
    const double ratio = window->devicePixelRatioF();
    const QRect geometry = window->geometry();
    // A window 1280 wide gives 1280 / 1920 = 0.667, so 60 design pixels become 40.
    double factor = width / kDesignWidth;

    const bool sameWindow = last.window == window;
    // A width that moves while the geometry stays is a transient of the window system.
    if (sameWindow && last.scale > 0 && geometry == last.geometry && width != last.width) {
        factor = geometry.width() / kDesignWidth;
        writeLog(LogWarning, "DpiTrace",
                 "DesignScale::scale异常: geometry未变(%dx%d+%d+%d)但width变了(%d->%d), "
                 "使用geometry的width计算scale: %.3f",
                 geometry.width(), geometry.height(), geometry.x(), geometry.y(), last.width, width,
                 factor);
    }
    // The height does not enter the scale; it is compared so that a change of height is logged
    // too. On this early return the caller still gets the fresh factor, even if it differs from
    // the logged one by less than the tolerance.
    if (sameWindow && width == last.width && window->height() == last.height
        && std::abs(ratio - last.ratio) <= kRatioTolerance
        && std::abs(factor - last.scale) <= kRatioTolerance)
        return factor;

    last = {window, width, window->height(), ratio, factor, geometry};
    logChange(*widget, *window, geometry, ratio, factor);
    return factor;
}

int scaled(int value, const QWidget* widget)
{
    // Looks the scale up again on each call, so a layout with many values does better with one
    // `Scaler`.
    return Scaler(widget)(value);
}

}
