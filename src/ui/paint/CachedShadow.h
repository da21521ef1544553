#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

/// A soft shadow of the rounded rectangle `rect` (corner `radius` in pixels), spread `blur`
/// pixels beyond it. The last 24 shadows drawn are kept ready. GUI thread only.
void paintCachedShadow(QPainter* painter, const QRectF& rect, double radius, const QColor& color,
                       int blur);
