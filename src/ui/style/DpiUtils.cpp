/*
 * Measures the primary screen's density once and converts logical sizes to device pixels.
 */
#include "ui/style/DpiUtils.h"

#include "core/log/Log.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace DpiUtils {
namespace {

constexpr double kBaseDpi = 96.0;
constexpr double kMinimumScale = 0.5;
constexpr double kMaximumScale = 4.0;

double measureScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 0.0;
    // 144 DPI gives 1.5, and 480 DPI would give 5 but is held at 4.
    const double factor = screen ? std::clamp(dpi / kBaseDpi, kMinimumScale, kMaximumScale) : 1.0;
    writeLog(LogInfo, "DpiUtils", "DPI scale: %.2f (logicalDpiX=%.0f, base=%.0f)", factor, dpi,
             kBaseDpi);
    return factor;
}

}

void initScale()
{
    scale();
}

double scale()
{
    // Measured on the first call and then fixed, so that call must come after the application
    // object exists; with no screen it would settle on 1.
    static const double factor = measureScale();
    return factor;
}

double usableRatio(double ratio)
{
    return ratio > 0 ? ratio : 1.0;
}

QSize physicalSize(const QSize& logicalSize, double devicePixelRatio)
{
    return (logicalSize * usableRatio(devicePixelRatio)).expandedTo({1, 1});
}

}
