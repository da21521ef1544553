#include "pet/widget/PetInputShape.h"

#include <cmath>

namespace lumiaro {

QRegion opaqueTiles(const QImage& frame, int tile, int alphaThreshold)
{
    QRegion region;
    if (frame.isNull() || tile <= 0)
        return region;
    const QImage image = frame.format() == QImage::Format_ARGB32_Premultiplied
                             ? frame
                             : frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qreal ratio = image.devicePixelRatio();
    for (int y0 = 0; y0 < image.height(); y0 += tile) {
        for (int x0 = 0; x0 < image.width(); x0 += tile) {
            bool opaque = false;
            for (int y = y0; y < std::min(y0 + tile, image.height()) && !opaque; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = x0; x < std::min(x0 + tile, image.width()); ++x) {
                    if (qAlpha(line[x]) > alphaThreshold) {
                        opaque = true;
                        break;
                    }
                }
            }
            if (opaque) {
                const int left = int(std::floor(x0 / ratio));
                const int top = int(std::floor(y0 / ratio));
                const int right = int(std::ceil(std::min(x0 + tile, image.width()) / ratio));
                const int bottom = int(std::ceil(std::min(y0 + tile, image.height()) / ratio));
                region += QRect(left, top, right - left, bottom - top);
            }
        }
    }
    return region;
}

}
