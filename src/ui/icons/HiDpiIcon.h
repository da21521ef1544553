#pragma once

#include <QPixmap>

class QAbstractButton;
class QWidget;

/// Icons scaled to exactly the device pixels they cover. GUI thread only.
namespace HiDpiIcon {

/// "a/b.png" as "a/b@3x.png".
QString with3xSuffix(const QString& path);

/// Starts reading `path` on a worker for a `Picture` of it that is to come, so that building a
/// page does not wait for the decoding; the picture is then kept for good.
void Prefetch(const QString& path);
/// The same for a `LoadPixmap` of `path`.
void PrefetchIcon(const QString& path);

/// The picture of `path` at its own size: a prefetched one, waiting for it if need be, or one read
/// now. Null when it does not load.
QPixmap Picture(const QString& path);

/// Prefers the "@3x" file, and keeps the result for good. Null when neither file loads.
QPixmap LoadPixmap(const QString& path, int logicalWidth, int logicalHeight, double dpr);

/// Null for a null source or an empty size.
QPixmap ScaleToLogical(const QPixmap& source, int logicalWidth, int logicalHeight, double dpr);

/// Paints `source` smoothly over the whole of `widget`, at its device pixels; nothing for a null
/// source. For a widget's paintEvent.
void PaintOver(QWidget* widget, const QPixmap& source);

/// Makes the button a flat icon, swapped under the pointer unless `hoverPath` is empty.
void Apply(QAbstractButton* button, const QString& normalPath, const QString& hoverPath,
           int logicalWidth, int logicalHeight, double dpr);

/// `Apply` at the button's present size.
void ApplyAutoSized(QAbstractButton* button, const QString& normalPath, const QString& hoverPath);

}
