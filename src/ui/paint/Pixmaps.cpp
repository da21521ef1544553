#include "ui/paint/Pixmaps.h"

#include "ui/style/DesignScale.h"
#include "ui/style/DpiUtils.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

QPixmap scaledToPhysical(const QPixmap& source, QSize physicalSize, double dpr,
                         Qt::AspectRatioMode mode)
{
    if (source.isNull() || physicalSize.isEmpty())
        return {};
    QPixmap scaled = source.scaled(physicalSize, mode, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(DpiUtils::usableRatio(dpr));
    return scaled;
}

QPixmap fittedToLogical(const QPixmap& source, QSize logicalSize, double dpr)
{
    if (logicalSize.isEmpty())
        return {};
    return scaledToPhysical(source, DpiUtils::physicalSize(logicalSize, dpr), dpr,
                            Qt::KeepAspectRatio);
}

QPixmap makeCircularPixmap(const QPixmap& source, int size)
{
    if (source.isNull() || size <= 0)
        return {};
    const int side = std::min(source.width(), source.height());
    const QPixmap square =
        source.copy((source.width() - side) / 2, (source.height() - side) / 2, side, side);

    QPixmap disc(size, size);
    disc.fill(Qt::transparent);
    QPainter painter(&disc);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A clip path would leave the rim jagged; a brush is antialiased.
    painter.setBrush(scaledToPhysical(square, disc.size(), 1.0));
    painter.drawEllipse(disc.rect());
    painter.end();
    disc.setDevicePixelRatio(source.devicePixelRatio());
    return disc;
}

void paintStretched(QWidget* widget, const QPixmap& source, QPixmap& cache)
{
    if (source.isNull())
        return;
    const double dpr = widget->devicePixelRatioF();
    const QSize device(DesignScale::roundAway(widget->width() * dpr),
                       DesignScale::roundAway(widget->height() * dpr));
    if (cache.size() != device) {
        cache = source.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        cache.setDevicePixelRatio(dpr);
    }
    QPainter(widget).drawPixmap(0, 0, cache);
}
