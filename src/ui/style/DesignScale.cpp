#include "ui/style/DesignScale.h"

#include "core/log/Log.h"

#include <QWidget>

#include <cmath>

namespace DesignScale {
namespace {

constexpr double kRatioTolerance = 0.001;

/// Logs only what differs from the last line, since layouts ask for the scale all the time.
void traceChange(const QWidget& anchor, const QWidget& window, double scale)
{
    static struct {
        const void* window = nullptr;
        QSize size;
        double ratio = -1.0;
    } last;

    const double ratio = window.devicePixelRatioF();
    if (last.window == &window && last.size == window.size()
        && std::abs(ratio - last.ratio) <= kRatioTolerance)
        return;
    last = {&window, window.size(), ratio};

    const QRect geometry = window.geometry();
    const QRect frame = window.frameGeometry();
    writeLog(LogInfo, "DpiTrace",
             "DesignScale::scale changed: anchor=%s top=%s topSize=%dx%d geo=%dx%d+%d+%d "
             "frame=%dx%d+%d+%d dpr=%.3f scale=%.3f",
             anchor.metaObject()->className(), window.metaObject()->className(), window.width(),
             window.height(), geometry.width(), geometry.height(), geometry.x(), geometry.y(),
             frame.width(), frame.height(), frame.x(), frame.y(), ratio, scale);
}

}

double scale(const QWidget* widget)
{
    const QWidget* window = widget ? widget->window() : nullptr;
    if (!window || window->width() <= 0)
        return kScaleWithoutWindow;
    const double factor = window->width() / kDesignWidth;
    traceChange(*widget, *window, factor);
    return factor;
}

int scaled(int value, const QWidget* widget)
{
    return Scaler(widget)(value);
}

}
