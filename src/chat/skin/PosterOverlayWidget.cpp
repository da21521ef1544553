/*
 * Paints a pixmap over the whole widget, cut to the widget's shape around its centre and drawn at
 * scale_ times the widget's size.
 */
#include "chat/skin/PosterOverlayWidget.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lumiaro::botskin {

void PosterOverlayWidget::paintEvent(QPaintEvent*)
{
    if (pixmap_.isNull() || scale_ <= 0 || rect().isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double r = devicePixelRatioF();
    const double tw = std::lround(width() * r);
    const double th = std::lround(height() * r);
    const double aspect = tw / std::max(th, 1.0);
    const int pw = pixmap_.width();
    const int ph = pixmap_.height();
    QRect source = pixmap_.rect();
    if (pw > 0 && ph > 0) {
        // A 400x200 picture in a 100x100 widget has ratio 2 against 1, so w is 200 and the crop
        // starts at x = 100. A narrower picture loses equal parts at top and bottom.
        if (static_cast<double>(pw) / std::max(ph, 1) > aspect) {
            const int w = static_cast<int>(std::lround(ph * aspect));
            source = QRect((pw - w) / 2, 0, w, ph);
        } else {
            const int h = static_cast<int>(std::lround(pw / aspect));
            source = QRect(0, (ph - h) / 2, pw, h);
        }
    }
    QPixmap shown = pixmap_;
    // Set on a copy, so the picture that pixmap() returns keeps its own ratio.
    shown.setDevicePixelRatio(r);
    const QSizeF size(scale_ * width(), scale_ * height());
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                        size.height());
    painter.drawPixmap(target, shown, source);
}

}
