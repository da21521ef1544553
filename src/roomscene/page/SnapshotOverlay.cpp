/*
 * Paints a stored picture of the scene so that its design canvas lands where the live scene would
 * draw it in the widget's current size. setSnapshot() records the canvas scale at the time of the
 * grab, and each paint compares it with the scale for the present size to place the picture.
 * Strips the picture does not reach are filled from its outermost pixels.
 */
#include "roomscene/page/SnapshotOverlay.h"

#include <QPainter>

#include <algorithm>

namespace lumiaro::roomscene {

double sceneCoverScale(double width, double height)
{
    // The larger ratio wins, so the canvas overflows on one axis instead of leaving a gap: 1200 ×
    // 1080 gives max(1, 0.625) = 1.
    return std::max(height / kSceneDesignHeight, width / kSceneDesignWidth);
}

QRectF snapshotTargetRect(QSizeF areaSize, QSizeF snapshotSize, double snapshotScale)
{
    const double w = areaSize.width();
    const double h = areaSize.height();
    const double w0 = snapshotSize.width();
    const double h0 = snapshotSize.height();
    if (w <= 0 || h <= 0 || w0 <= 0 || h0 <= 0 || snapshotScale <= 0)
        return {};
    const double cover = sceneCoverScale(w, h);
    // Converts snapshot pixels to area pixels. A 2400 × 1080 snapshot has scale 1.25; in a 1200 ×
    // 1080 area the cover is 1 and the factor 0.8, so the target is 1920 × 864 at (-360, 108),
    // with bands of 108 above and below.
    const double factor = cover / snapshotScale;
    const double x =
        (w - kSceneDesignWidth * cover) / 2 - (w0 - kSceneDesignWidth * snapshotScale) / 2 * factor;
    const double y = (h - kSceneDesignHeight * cover) / 2
                     - (h0 - kSceneDesignHeight * snapshotScale) / 2 * factor;
    return {x, y, factor * w0, factor * h0};
}

SnapshotOverlay::SnapshotOverlay(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void SnapshotOverlay::setSnapshot(const QPixmap& pixmap, QSizeF size)
{
    ++m_snapshotCount;
    m_snapshot = pixmap;
    m_snapshotWidth = size.width();
    m_snapshotHeight = size.height();
    m_snapshotScale = sceneCoverScale(size.width(), size.height());
}

void SnapshotOverlay::paintEvent(QPaintEvent*)
{
    ++m_paintCount;
    if (m_snapshot.isNull() || width() < 1 || height() < 1)
        return;
    const QRectF target =
        snapshotTargetRect(QSizeF(size()), {m_snapshotWidth, m_snapshotHeight}, m_snapshotScale);
    if (target.isEmpty())
        return;
    const double w = width();
    const double h = height();
    // Measured in the pixmap's own pixels, which differ from the logical snapshot size on a
    // high-density screen.
    const QRectF source(0, 0, m_snapshot.width(), m_snapshot.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The uncovered bands take the snapshot's border lines, stretched.
    if (target.top() > 0)
        painter.drawPixmap(QRectF(0, 0, w, target.top()), m_snapshot,
                           QRectF(0, 0, source.width(), 1));
    if (target.bottom() < h)
        painter.drawPixmap(QRectF(0, target.bottom(), w, h - target.bottom()), m_snapshot,
                           QRectF(0, source.height() - 1, source.width(), 1));
    if (target.left() > 0)
        painter.drawPixmap(QRectF(0, 0, target.left(), h), m_snapshot,
                           QRectF(0, 0, 1, source.height()));
    if (target.right() < w)
        painter.drawPixmap(QRectF(target.right(), 0, w - target.right(), h), m_snapshot,
                           QRectF(source.width() - 1, 0, 1, source.height()));
    painter.drawPixmap(target, m_snapshot, source);
}

}
