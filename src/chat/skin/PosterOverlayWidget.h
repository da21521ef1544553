#pragma once

#include <QPixmap>
#include <QWidget>

namespace lumiaro::botskin {

/// A picture that covers the widget, centre-cropped and scaled about the centre.
class PosterOverlayWidget : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    void setPixmap(const QPixmap& pixmap)
    {
        pixmap_ = pixmap;
        update();
    }
    const QPixmap& pixmap() const { return pixmap_; }
    void setScale(double scale) { scale_ = scale; }
    double scale() const { return scale_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap pixmap_;
    double scale_ = 1.0;
};

}
