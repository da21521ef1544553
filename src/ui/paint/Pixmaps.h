#pragma once

#include <QPixmap>

class QWidget;

// Each answers a null pixmap for a null source or an empty size.

/// Smoothly scaled to `physicalSize` device pixels and tagged with `dpr`. Copies asked for a box of
/// up to a quarter of a megapixel are kept, by source, box, shape rule and ratio, so that a picture
/// painted again at the size it had is not scaled again; the others are scaled each time. The kept
/// copies are shared safely between threads, wherever Qt lets pixmaps be used.
QPixmap smoothlyScaled(const QPixmap& source, QSize physicalSize, Qt::AspectRatioMode mode,
                       double dpr);

/// Smoothly scaled to `physicalSize` device pixels, and tagged with the ratio (as
/// `smoothlyScaled`).
QPixmap scaledToPhysical(const QPixmap& source, QSize physicalSize, double dpr,
                         Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);

/// The largest undistorted copy that fits `logicalSize`, sharp at the ratio.
QPixmap fittedToLogical(const QPixmap& source, QSize logicalSize, double dpr);

/// The centred square of `source` as a disc of `size` device pixels.
QPixmap makeCircularPixmap(const QPixmap& source, int size);

/// Paints `source` stretched over the whole of `widget`, sharp at its ratio; nothing for a null
/// source. The scaled copy is kept in `cache` until the widget's size in device pixels changes.
void paintStretched(QWidget* widget, const QPixmap& source, QPixmap& cache);
