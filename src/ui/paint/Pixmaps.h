#pragma once

#include <QPixmap>

// Each answers a null pixmap for a null source or an empty size.

/// Smoothly scaled to `physicalSize` device pixels, and tagged with the ratio.
QPixmap scaledToPhysical(const QPixmap& source, QSize physicalSize, double dpr,
                         Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);

/// The largest undistorted copy that fits `logicalSize`, sharp at the ratio.
QPixmap fittedToLogical(const QPixmap& source, QSize logicalSize, double dpr);

/// The centred square of `source` as a disc of `size` device pixels.
QPixmap makeCircularPixmap(const QPixmap& source, int size);
