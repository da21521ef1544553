#pragma once

#include <QWidget>

namespace lumiaro {

/// A translucent black bar that floats in a window of its own over a video window: always on
/// top, shown without taking the focus, with square, rounded or only bottom-rounded corners.
class VideoControlOverlay : public QWidget {
    Q_OBJECT

public:
    /// `owner` deletes the bar; the bar is still a window of its own.
    explicit VideoControlOverlay(QWidget* owner);

    /// Both radii are limited to half the smaller side; the bottom radius wins when set.
    void setCornerRadius(double radius);
    void setBottomCornerRadius(double radius);
    double cornerRadius() const { return m_cornerRadius; }
    double bottomCornerRadius() const { return m_bottomCornerRadius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_cornerRadius = 0;
    double m_bottomCornerRadius = 0;
};

}
