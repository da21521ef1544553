#include "chat/mainpage/FadeEffect.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace lumiaro::chatpage {
namespace {

void fadeRow(QImage& image, int y, double factor)
{
    auto* pixel = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
        const int alpha = qAlpha(pixel[x]);
        const int faded = static_cast<int>(factor * alpha);
        const int divisor = std::max(alpha, 1);
        pixel[x] = qRgba(faded * qRed(pixel[x]) / divisor, faded * qGreen(pixel[x]) / divisor,
                         faded * qBlue(pixel[x]) / divisor, faded);
    }
}

}

FadeEffect::FadeEffect(QObject* parent)
    : QGraphicsEffect(parent)
{
}

void FadeEffect::fadeImage(QImage& image, int fade, int edges)
{
    if (fade <= 0)
        return;
    const int height = image.height();
    if (edges & Top) {
        for (int y = 0; y < std::min(fade, height); ++y)
            fadeRow(image, y, static_cast<double>(y) / fade);
    }
    if (edges & Bottom) {
        for (int y = std::max(height - fade, 0); y < height; ++y)
            fadeRow(image, y, static_cast<double>(height - 1 - y) / fade);
    }
}

void FadeEffect::draw(QPainter* painter)
{
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, PadToEffectiveBoundingRect);
    if (source.isNull()) {
        drawSource(painter);
        return;
    }
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    fadeImage(image, static_cast<int>(m_fadeHeight * source.devicePixelRatio()), m_edges);
    image.setDevicePixelRatio(1.0);
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->drawImage(offset, image);
    painter->restore();
}

}
