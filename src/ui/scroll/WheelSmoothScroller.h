#pragma once

#include <QAbstractSlider>
#include <QPointer>
#include <QTimer>

namespace lumiaro {

/// Eases a scroll bar toward the sum of the wheel steps it was given. Whoever else moves the bar
/// wins at once.
class WheelSmoothScroller : public QObject {
public:
    static constexpr double kFactor = 0.22;
    static constexpr int kIntervalMs = 16;

    WheelSmoothScroller(QAbstractSlider* slider, QObject* parent);

    /// In slider units; negative scrolls up.
    void scrollBy(int delta);

    void onTick();

    bool isAnimating() const { return m_timer.isActive(); }

private:
    bool movedElsewhere() const;
    void followSlider();

    QPointer<QAbstractSlider> m_slider;
    QTimer m_timer;
    double m_target = 0;
    double m_current = 0;
};

}
