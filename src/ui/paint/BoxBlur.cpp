#include "ui/paint/BoxBlur.h"

#include <algorithm>
#include <vector>

namespace {

/// Blurs `count` alpha values that lie `stride` apart, starting at `in`.
void blurLine(const int* in, int* out, int count, qsizetype stride, int radius)
{
    const auto at = [&](int k) { return in[std::clamp(k, 0, count - 1) * stride]; };
    const int window = 2 * radius + 1;
    int sum = 0;
    for (int k = -radius; k <= radius; ++k)
        sum += at(k);
    for (int i = 0; i < count; ++i) {
        out[i * stride] = sum / window;
        sum += at(i + radius + 1) - at(i - radius);
    }
}

}

QImage boxBlurAlpha(const QImage& image, int radius, bool horizontal)
{
    const int width = image.width();
    const int height = image.height();
    if (width <= 0 || height <= 0)
        return image;
    radius = std::max(radius, 0);

    // Read through a known layout, so that the alpha is the alpha whatever the source format.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::vector<int> alpha(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[std::size_t(y) * width + x] = qAlpha(line[x]);
    }

    std::vector<int> blurred(alpha.size());
    if (horizontal) {
        for (int y = 0; y < height; ++y)
            blurLine(&alpha[std::size_t(y) * width], &blurred[std::size_t(y) * width], width, 1,
                     radius);
    } else {
        for (int x = 0; x < width; ++x)
            blurLine(&alpha[x], &blurred[x], height, width, radius);
    }

    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = QRgb(blurred[std::size_t(y) * width + x]) << 24;
    }
    return result;
}
