#pragma once

#include <QSize>

/// For the few things that are sized by screen density and not by their window's width.
namespace DpiUtils {

/// Fixes `scale()` from the primary screen; later calls do nothing.
void initScale();

/// The primary screen's logical DPI over 96, within 0.5 to 4.
double scale();

/// `ratio`, or 1 when it is not positive.
double usableRatio(double ratio);

/// The device pixels of a logical size; at least 1 × 1.
QSize physicalSize(const QSize& logicalSize, double devicePixelRatio);

}
