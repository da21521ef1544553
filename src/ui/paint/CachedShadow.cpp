#include "ui/paint/CachedShadow.h"

#include "ui/paint/BoxBlur.h"
#include "ui/style/DesignScale.h"

#include <QCache>
#include <QPainter>

#include <cmath>

namespace {

constexpr int kCachedShadows = 24;

QImage drawShadow(QSize padded, const QRectF& rect, double radius, const QColor& color, int blur)
{
    QImage shape(padded, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.translate(blur, blur);
        painter.drawRoundedRect(QRectF(QPointF(), rect.size()), radius, radius);
    }
    return boxBlurAlpha(boxBlurAlpha(shape, blur, true), blur, false);
}

}

void paintCachedShadow(QPainter* painter, const QRectF& rect, double radius, const QColor& color,
                       int blur)
{
    if (!painter || blur <= 0 || color.alpha() == 0 || rect.width() <= 0 || rect.height() <= 0)
        return;
    const QSize padded(int(std::ceil(rect.width())) + 2 * blur,
                       int(std::ceil(rect.height())) + 2 * blur);
    if (padded.width() <= 0 || padded.height() <= 0)
        return;

    static QCache<QString, QImage> shadows(kCachedShadows);
    const QString key = QString("%1x%2|%3|%4|%5")
                            .arg(padded.width())
                            .arg(padded.height())
                            .arg(DesignScale::roundAway(radius * 10))
                            .arg(blur)
                            .arg(color.rgba());
    const QImage* shadow = shadows.object(key);
    if (!shadow) {
        auto* drawn = new QImage(drawShadow(padded, rect, radius, color, blur));
        shadow = drawn;
        shadows.insert(key, drawn, 1);
    }
    painter->drawImage(QPointF(rect.x() - blur, rect.y() - blur), *shadow);
}
