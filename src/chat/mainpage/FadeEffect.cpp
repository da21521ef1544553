#include "chat/mainpage/FadeEffect.h"
#include "ui/style/Palette.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace lumiaro::chatpage {
namespace {

void fadeRow(QImage& image, int y, double factor)
{
    auto* pixel = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Most of a row is opaque or empty: those pixels take the row's one factor without a division
    // by their own alpha, to the same values.
    const int fadedOpaque = static_cast<int>(factor * 255);
    // Read once a row: neither is inline, and both were a quarter of the fade's time per pixel.
    const QRgb clear = Palette::kClear.rgba();
    const int width = image.width();
    for (int x = 0; x < width; ++x) {
        const int alpha = qAlpha(pixel[x]);
        if (alpha == 0) {
            pixel[x] = clear;
            continue;
        }
        if (alpha == 255) {
            pixel[x] =
                qRgba(fadedOpaque * qRed(pixel[x]) / 255, fadedOpaque * qGreen(pixel[x]) / 255,
                      fadedOpaque * qBlue(pixel[x]) / 255, fadedOpaque);
            continue;
        }
        const int faded = static_cast<int>(factor * alpha);
        pixel[x] = qRgba(faded * qRed(pixel[x]) / alpha, faded * qGreen(pixel[x]) / alpha,
                         faded * qBlue(pixel[x]) / alpha, faded);
    }
}
}

FadeEffect::FadeEffect(QWidget* faded)
    : QGraphicsEffect(faded)
    , m_faded(faded)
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
    if (m_fadeHeight <= 0 || !(m_edges & (Top | Bottom))) {
        drawSource(painter);
        return;
    }
    const QRect whole = m_faded ? m_faded->rect() : QRect();
    const int band = std::min(m_fadeHeight, whole.height());
    const bool bandsMeet = (m_edges & Top) && (m_edges & Bottom) && 2 * band > whole.height();
    const double ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const QTransform toDevice = painter->deviceTransform();
    const bool plainScale =
        toDevice.type() <= QTransform::TxScale && qFuzzyCompare(toDevice.m11(), toDevice.m22())
        && (qFuzzyCompare(toDevice.m11(), 1.0) || qFuzzyCompare(toDevice.m11(), ratio));
    if (whole.isEmpty() || bandsMeet || !plainScale) {
        drawThroughImage(painter);
        return;
    }
    const QRect top = (m_edges & Top) ? QRect(0, 0, whole.width(), band) : QRect();
    const QRect bottom =
        (m_edges & Bottom) ? QRect(0, whole.height() - band, whole.width(), band) : QRect();
    QRect middle = whole;
    if (!top.isNull())
        middle.setTop(top.bottom() + 1);
    if (!bottom.isNull())
        middle.setBottom(bottom.top() - 1);
    // What lies between the bands looks the same faded or not; the painter's clip keeps it to
    // what needs painting.
    if (!middle.isEmpty())
        m_faded->render(painter, middle.topLeft(), QRegion(middle), QWidget::DrawChildren);
    const QRegion dirty = painter->paintEngine() ? painter->paintEngine()->systemClip() : QRegion();
    const auto needsPainting = [&](const QRect& area) {
        if (area.isNull())
            return false;
        if (dirty.isEmpty())
            return true;
        QRect onDevice = toDevice.mapRect(area);
        // The clip counts the device's pixels whether or not the transform does.
        if (qFuzzyCompare(toDevice.m11(), 1.0) && !qFuzzyCompare(ratio, 1.0))
            onDevice = QTransform::fromScale(ratio, ratio).mapRect(onDevice);
        return dirty.intersects(onDevice.adjusted(-1, -1, 1, 1));
    };
    if (needsPainting(top))
        drawBand(painter, top, Top, ratio);
    if (needsPainting(bottom))
        drawBand(painter, bottom, Bottom, ratio);
}

void FadeEffect::drawBand(QPainter* painter, const QRect& band, int edge, double ratio)
{
    QImage image(band.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    m_faded->render(&image, QPoint(), QRegion(band), QWidget::DrawChildren);
    fadeImage(image, static_cast<int>(m_fadeHeight * ratio), edge);
    painter->drawImage(band.topLeft(), image);
}

void FadeEffect::drawThroughImage(QPainter* painter)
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
