/*
 * Turns wheel steps into a glide: `scrollBy` moves a target, and a repeating timer carries the
 * slider part of the way there on each tick until they meet. `m_current` remembers the value last
 * written, and a slider that no longer matches it has been moved by other code, which drops the
 * glide.
 */
#include "ui/scroll/WheelSmoothScroller.h"

#include <algorithm>
#include <cmath>

namespace lumiaro {
namespace {

/// The bar's value is an integer; anything further off than this was set by someone else.
constexpr double kTolerance = 0.5;

}

WheelSmoothScroller::WheelSmoothScroller(QAbstractSlider* slider, QObject* parent)
    : QObject(parent)
    , m_slider(slider)
{
    m_timer.setSingleShot(false);
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &WheelSmoothScroller::onTick);
    if (m_slider)
        followSlider();
}

bool WheelSmoothScroller::movedElsewhere() const
{
    return std::abs(m_slider->value() - m_current) > kTolerance;
}

void WheelSmoothScroller::followSlider()
{
    m_target = m_current = m_slider->value();
}

void WheelSmoothScroller::scrollBy(int delta)
{
    if (!m_slider || delta == 0)
        return;
    if (movedElsewhere())
        followSlider();
    // Steps add to the old target, not to the present position, so quick wheel turns accumulate;
    // clamping keeps the target within reach.
    m_target = std::max<double>(std::min<double>(m_target + delta, m_slider->maximum()),
                                m_slider->minimum());
    if (!m_timer.isActive())
        m_timer.start();
}

void WheelSmoothScroller::onTick()
{
    if (!m_slider) {
        m_timer.stop();
        return;
    }
    if (movedElsewhere()) {
        m_timer.stop();
        followSlider();
        return;
    }
    const double diff = m_target - m_current;
    if (std::abs(diff) < kTolerance) {
        m_current = m_target;
        m_timer.stop();
        return;
    }
    const double direction = diff > 0 ? 1.0 : -1.0;
    double next = m_current + diff * kFactor;
    // From 0 to 100 the first tick moves 22. With 3 left, 22 percent is just 0.66, which could
    // round back to the same value, so a whole unit is taken.
    if (std::abs(next - m_current) < 1.0)
        next = m_current + direction;
    next = diff > 0 ? std::min(next, m_target) : std::max(next, m_target);

    const int value = static_cast<int>(std::lround(next));
    m_slider->setValue(value);
    // The rounded value is kept, not `next`, so that the next `movedElsewhere` compares like with
    // like.
    m_current = value;
}

}
