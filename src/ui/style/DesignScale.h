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

/// Half away from zero, then truncated: 2.5 gives 3 and -2.5 gives -3.
constexpr int roundAway(double value)
{
    return static_cast<int>(value >= 0 ? value + 0.5 : value - 0.5);
}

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

    int operator()(double value) const { return roundAway(value * m_factor); }
    QSize operator()(QSize size) const { return {(*this)(size.width()), (*this)(size.height())}; }
    double factor() const { return m_factor; }

private:
    double m_factor;
};

}
