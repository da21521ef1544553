#pragma once

#include <QSize>

class QWidget;

/// Screens are laid out in the pixels of a design 1920 wide, and scale with their window's width.
namespace DesignScale {

inline constexpr double kDesignWidth = 1920.0;
inline constexpr double kScaleWithoutWindow = 0.6;

/// The width of the widget's window over the design's. GUI thread only.
double scale(const QWidget* widget);

/// Design pixels as real pixels of the widget's window, rounded half away from zero.
int scaled(int value, const QWidget* widget);

/// Converts many values at one scale: `const DesignScale::Scaler px(this); px(20)`.
class Scaler {
public:
    explicit Scaler(const QWidget* widget)
        : m_factor(scale(widget))
    {
    }
    explicit constexpr Scaler(double factor)
        : m_factor(factor)
    {
    }

    int operator()(double value) const { return qRound(value * m_factor); }
    QSize operator()(QSize size) const { return size * m_factor; }
    double factor() const { return m_factor; }

private:
    double m_factor;
};

}
