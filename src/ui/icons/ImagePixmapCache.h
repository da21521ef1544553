#pragma once

#include <QPixmap>

/// Local and resource pictures, loaded at once through `QPixmapCache`. Each call answers a null
/// pixmap for an unreadable file, a web address, or a caller off the GUI thread.
namespace ImagePixmapCache {

QPixmap loadLocal(const QString& path);

/// Stretched to exactly `physicalSize`, and tagged with the ratio.
QPixmap loadLocalScaledPhysical(const QString& path, const QSize& physicalSize, double dpr);
QPixmap loadLocalScaled(const QString& path, const QSize& logicalSize, double dpr);

}
