/*
 * Turns drawn pixels into a click region: an image is cut into square tiles, and a tile with a
 * sufficiently opaque pixel adds its rectangle. petInputRegion does this for the model's frame and
 * for a picture it draws of the loading view, moves each result by that widget's position, and
 * unites the two.
 */
#include "pet/widget/PetInputShape.h"

#include "pet/render/Live2DWidget.h"
#include "pet/widget/Live2dLoadingView.h"
#include "pet/widget/VyrLive2DPet.h"

#include <cmath>

namespace lumiaro {

QRegion opaqueTiles(const QImage& frame, int tile, int alphaThreshold)
{
    QRegion region;
    if (frame.isNull() || tile <= 0)
        return region;
    // A single 32-bit layout lets the scan below read each line as QRgb; premultiplying leaves
    // alpha as it was.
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
                // Tiles are counted in device pixels, the region in logical ones. Rounding
                // outwards keeps the edge pixels: at ratio 1.5, a tile from 8 to 16 becomes 5 to
                // 11.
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

QRegion petInputRegion(const VyrLive2DPet& pet)
{
    constexpr int kTile = 8;
    constexpr int kAlpha = 24;
    QRegion region;
    if (const Live2DWidget* model = pet.renderer(); model && model->isVisibleTo(&pet))
        region += opaqueTiles(model->frame(), kTile, kAlpha).translated(model->pos());
    if (Live2dLoadingView* loading = pet.loadingView(); loading && loading->isVisibleTo(&pet)) {
        // Drawing the placeholder lays its window out, which may ask for the region again.
        static bool drawing = false;
        // A nested call settles for the view's whole rectangle, since rendering again from here
        // would recurse.
        if (drawing || loading->size().isEmpty()) {
            region += loading->geometry();
        } else {
            drawing = true;
            QImage picture(loading->size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            // Without the DrawWindowBackground flag the view's own background is not painted, so
            // gaps between its children stay transparent and out of the region.
            loading->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
            drawing = false;
            region += opaqueTiles(picture, kTile, kAlpha).translated(loading->pos());
        }
    }
    return region;
}

}
