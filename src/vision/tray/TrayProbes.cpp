/*
 * Translates between device-independent pixels and the physical pixels of the platform's tray and
 * element lookups, using the ratio of the screen found at the point in question.
 */
#include "vision/tray/TrayProbes.h"

#include "platform/desktop/TrayArea.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace lumiaro::vision {

namespace {

double ratioAt(QPoint point)
{
    // A point on no screen counts as ratio 1, which leaves its coordinates unscaled.
    const QScreen* screen = QGuiApplication::screenAt(point);
    return screen ? screen->devicePixelRatio() : 1.0;
}

int rounded(double value)
{
    return int(std::lround(value));
}

}

QPoint physicalPoint(QPoint point, double ratio)
{
    return {rounded(point.x() * ratio), rounded(point.y() * ratio)};
}

QRect logicalRect(QRect physical, double ratio)
{
    if (qFuzzyCompare(ratio, 1.0))
        return physical;
    // Position and size are rounded separately: at ratio 1.5, left 2880 and width 300 become 1920
    // and 200.
    return QRect(rounded(physical.left() / ratio), rounded(physical.top() / ratio),
                 rounded(physical.width() / ratio), rounded(physical.height() / ratio));
}

QString automationIdAt(QPoint point)
{
    return platform::elementNameAt(physicalPoint(point, ratioAt(point)));
}

QRect trayNotifyAreaRect()
{
    const QRect physical = platform::trayAreaPhysical();
    if (physical.isNull())
        return {};
    return logicalRect(physical, ratioAt(physical.center()));
}

}
