/*
 * Works out which parts of the pet take clicks by scanning rendered pixels in square tiles.
 * petInputRegion joins the region of the model's frame with that of the loading placeholder, each
 * moved to its widget's position. opaqueTiles does the scan, and its results are kept in static
 * variables until the frame, or the placeholder's view, size or text, changes. Those statics are
 * shared by all pets and have no lock, so calls belong on the GUI thread.
 */
#include "pet/views/PetInputShape.h"

#include "pet/views/Live2DWidget.h"
#include "pet/views/Live2dLoadingView.h"
#include "pet/views/VyrLive2DPet.h"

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
    const int width = image.width();
    const int height = image.height();
    for (int y0 = 0; y0 < height; y0 += tile) {
        // Tiles at the right and bottom edges are cut short: a height of 20 with tiles of 8 gives
        // rows 0-8, 8-16 and 16-20.
        const int y1 = std::min(y0 + tile, height);
        for (int x0 = 0; x0 < width; x0 += tile) {
            const int x1 = std::min(x0 + tile, width);
            bool opaque = false;
            for (int y = y0; y < y1 && !opaque; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = x0; x < x1; ++x) {
                    if (qAlpha(line[x]) > alphaThreshold) {
                        opaque = true;
                        break;
                    }
                }
            }
            if (opaque) {
                // Rounding outwards leaves no gaps between tiles at fractional ratios. At ratio
                // 1.5 the tile from 8 to 16 covers 5 to 11, and the overlap with its neighbour
                // vanishes in the region.
                const int left = int(std::floor(x0 / ratio));
                const int top = int(std::floor(y0 / ratio));
                const int right = int(std::ceil(x1 / ratio));
                const int bottom = int(std::ceil(y1 / ratio));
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
    // The region is asked for on every hover poll: a frame or a placeholder already measured is
    // not measured again.
    static struct {
        qint64 frameKey = 0;
        QRegion frame;
        const Live2dLoadingView* view = nullptr;
        QSize viewSize;
        QString viewText;
        QRegion placeholder;
    } measured;
    QRegion region;
    // isVisibleTo leaves the pet's own visibility out, so a hidden pet still gets a region.
    if (const Live2DWidget* model = pet.renderer(); model && model->isVisibleTo(&pet)) {
        const QImage frame = model->frame();
        // A null frame has its region cleared, so the shape of an earlier frame does not linger.
        if (frame.isNull() || frame.cacheKey() != measured.frameKey) {
            measured.frameKey = frame.isNull() ? 0 : frame.cacheKey();
            measured.frame = opaqueTiles(frame, kTile, kAlpha);
        }
        region += measured.frame.translated(model->pos());
    }
    if (Live2dLoadingView* loading = pet.loadingView(); loading && loading->isVisibleTo(&pet)) {
        // Drawing the placeholder lays its window out, which may ask for the region again.
        static bool drawing = false;
        // In both cases the view's whole rectangle stands in for a measurement.
        if (drawing || loading->size().isEmpty()) {
            region += loading->geometry();
        } else {
            if (measured.view != loading || measured.viewSize != loading->size()
                || measured.viewText != loading->text()) {
                drawing = true;
                QImage picture(loading->size(), QImage::Format_ARGB32_Premultiplied);
                // A new QImage holds undefined pixels, which could otherwise count as opaque.
                picture.fill(Qt::transparent);
                // DrawChildren alone leaves out the window background, so that just the picture
                // and the label are measured.
                loading->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
                drawing = false;
                measured.view = loading;
                measured.viewSize = loading->size();
                measured.viewText = loading->text();
                measured.placeholder = opaqueTiles(picture, kTile, kAlpha);
            }
            region += measured.placeholder.translated(loading->pos());
        }
    }
    return region;
}

}
