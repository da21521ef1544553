/*
 * Decodes a local picture to the size, crop, corners and pixel format that a request asks for.
 * decode checks the dimensions and the pixel count first, so a refused file costs no pixel
 * decoding. It then reads at the size decodeSize chooses, crops to the centre in cover mode,
 * rounds the corners and normalises the format. A failure is logged and comes back as a null image
 * with an error text. No state is kept between calls.
 */
#include "ui/imagekit/ImageDecoder.h"

#include "core/log/Log.h"

#include <QColorSpace>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr const char* kTag = "ImageKit";

bool isValidTarget(QSize size)
{
    return size.width() > 0 && size.height() > 0;
}

// Takes at most the target from the middle: 400x200 for 200x200 is copied from x 100. An axis
// shorter than the target is kept whole without padding, so 300x100 gives 200x100.
QImage cropToCentre(const QImage& image, QSize target)
{
    const int x = std::max(0, (image.width() - target.width()) / 2);
    const int y = std::max(0, (image.height() - target.height()) / 2);
    return image.copy(x, y, std::min(target.width(), image.width()),
                      std::min(target.height(), image.height()));
}

// An alpha channel may hold nothing but 255, so the pixels themselves are tested, up to the first
// one below it. Other formats are converted so that each pixel can be read as a QRgb.
bool hasTranslucentPixel(const QImage& image)
{
    const bool argb = image.format() == QImage::Format_ARGB32
                      || image.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage pixels = argb ? image : image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        if (std::any_of(line, line + pixels.width(),
                        [](QRgb pixel) { return qAlpha(pixel) < 255; }))
            return true;
    }
    return false;
}

QImage convertedOrInput(const QImage& image, QImage::Format format)
{
    if (image.format() == format)
        return image;
    QImage converted = image.convertToFormat(format);
    // A failed conversion yields a null image; returning the input keeps the picture, only in its
    // old format.
    return converted.isNull() ? image : converted;
}

ImageDecoder::Output failed(ImageDecoder::Output output, QString error)
{
    output.image = QImage();
    output.error = std::move(error);
    writeLog(LogWarning, kTag, "%s", qUtf8Printable(output.error));
    return output;
}

}

QSize ImageDecoder::decodeSize(QSize natural, QSize target, int aspectMode)
{
    if (!isValidTarget(target))
        return natural;
    const QSize wanted = aspectMode == Qt::IgnoreAspectRatio
                             ? target
                             : natural.scaled(target, static_cast<Qt::AspectRatioMode>(aspectMode));
    // For 800x400 and a 200x200 target, keeping the ratio gives 200x100 and expanding gives
    // 400x200; neither enlarges, so both stand.
    if (wanted.width() <= natural.width() && wanted.height() <= natural.height())
        return wanted;
    // With the ratio ignored each side is capped on its own: 300x100 for 200x200 gives 200x100.
    // The other modes return the natural size instead, which leaves cover mode with a picture
    // smaller than its target.
    if (aspectMode == Qt::IgnoreAspectRatio)
        return {std::min(wanted.width(), natural.width()),
                std::min(wanted.height(), natural.height())};
    return natural;
}

ImageDecoder::Output ImageDecoder::decode(const QString& path, const ImageRequest& request,
                                          qint64 maxPixels)
{
    Output output;
    QImageReader reader(path);
    reader.setAutoDetectImageFormat(true);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return failed(output,
                      QString("cannot read image '%1': %2").arg(path, reader.errorString()));

    output.sourceFormat = reader.format().toLower();
    const QSize natural = reader.size();
    output.naturalSize = natural;
    if (natural.width() < 1 || natural.height() < 1)
        return failed(output, QString("image '%1' has invalid dimensions").arg(path));
    // Widened before multiplying: 50000 by 50000 is 2.5 billion, more than a 32-bit int holds.
    const qint64 pixels = qint64(natural.width()) * natural.height();
    if (maxPixels > 0 && pixels > maxPixels)
        return failed(output, QString("image '%1' exceeds decode pixel limit: %2 > %3")
                                  .arg(path, QString::number(pixels), QString::number(maxPixels)));
    output.animated = reader.supportsAnimation();

    const QSize target = request.physicalSize();
    const QSize decoded = decodeSize(natural, target, request.aspectRatioMode);
    if (decoded != natural)
        reader.setScaledSize(decoded);
    QImage image = reader.read();
    if (image.isNull())
        return failed(output,
                      QString("decode failed for '%1': %2").arg(path, reader.errorString()));

    if (request.aspectRatioMode == Qt::KeepAspectRatioByExpanding && isValidTarget(target)
        && image.size() != target)
        image = cropToCentre(image, target);
    const double radius = request.cornerRadius * request.devicePixelRatio;
    // Rounding comes before normalising because it makes the corners transparent, and the chosen
    // format must keep that. The pixel ratio is set after both, since QPainter would draw an image
    // that carries one at its smaller logical size.
    image = normalizeFormat(applyCornerRadius(image, radius));
    image.setDevicePixelRatio(request.devicePixelRatio);
    output.image = image;
    writeLog(LogInfo, kTag,
             "decoded path='%s', sourceFormat=%s, original=%dx%d, output=%dx%d, format=%d, "
             "cornerRadius=%.3f, animated=%d, bytes=%lld",
             qUtf8Printable(path), output.sourceFormat.constData(), natural.width(),
             natural.height(), image.width(), image.height(), int(image.format()), radius,
             int(output.animated), static_cast<long long>(image.sizeInBytes()));
    return output;
}

QImage ImageDecoder::applyCornerRadius(const QImage& image, double radius)
{
    if (image.isNull() || radius <= 0)
        return image;
    QImage rounded(image.size(), QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    rounded.setColorSpace(image.colorSpace());
    QPainter painter(&rounded);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // A 100x40 picture with radius 30 gets 20, so the arcs on a short side meet without
    // overlapping.
    const double capped = std::min(radius, std::min(image.width(), image.height()) / 2.0);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, image.width(), image.height()), capped, capped,
                        Qt::AbsoluteSize);
    painter.setClipPath(clip);
    painter.drawImage(0, 0, image);
    painter.end();
    return rounded;
}

QImage ImageDecoder::normalizeFormat(const QImage& image)
{
    if (image.isNull())
        return image;
    if (image.hasAlphaChannel() && hasTranslucentPixel(image))
        return convertedOrInput(image, QImage::Format_ARGB32_Premultiplied);
    return convertedOrInput(image, QImage::Format_RGB32);
}
