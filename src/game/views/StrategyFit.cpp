/*
 * Computes the window's size and position through the geometry functions and applies them to the
 * window. relayout is the central path: limits, size, content scale, then position, each step
 * using the result of the one before. placeInitially runs it on the right screen before choosing
 * the first position, and save converts the result back to design pixels. A guard and the moving
 * query keep layouts from nesting or fighting a drag.
 */
#include "game/views/StrategyFit.h"

#include "game/views/StrategyGeometry.h"

#include <QGuiApplication>
#include <QWidget>

#include <cmath>

namespace lumiaro {
namespace {

/// Two content scales closer than this are the same.
constexpr double kScaleEpsilon = 1e-9;

}

StrategyFit::StrategyFit(QWidget& window, Window queries)
    : m_window(window)
    , m_queries(std::move(queries))
{
    connect(&m_screen, &StrategyScreen::changed, this, &StrategyFit::relayout);
}

void StrategyFit::bindScreen(QScreen* screen)
{
    m_screen.bind(screen);
}

void StrategyFit::applyPreferredWidth(int widthDp)
{
    if (m_placement.placed() || widthDp <= 0)
        return;
    m_preferredSizeDp = strategyDesignSize(widthDp);
    relayout();
}

void StrategyFit::relayout()
{
    // Resizing and moving the window can send events that lead back here; the guard ends that
    // recursion.
    if (m_relayoutGuard || m_window.isMinimized() || m_queries.moving())
        return;
    m_relayoutGuard = true;
    const double s = screenScale();
    const StrategySizeLimits limits = strategySizeLimits(s);
    // The limits must change before the resize, which Qt clamps to them: going from scale 1 to 2,
    // a width of 1400 would be cut to the old maximum of 840.
    m_window.setMinimumSize(limits.minimum);
    m_window.setMaximumSize(limits.maximum);
    const QSize size = strategyTargetSize(s, m_preferredSizeDp, limits);
    if (size != m_window.size())
        m_window.resize(size);
    applyScale();
    const QPoint kept = clampToScreen(m_window.pos());
    if (kept != m_window.pos())
        m_window.move(kept);
    m_relayoutGuard = false;
}

void StrategyFit::applyScale()
{
    if (m_queries.moving())
        return;
    const double x = m_window.width() / double(kStrategyContentWidth);
    const double ratio = m_window.devicePixelRatioF();
    // Both stored values start at 0, so the first call for a window with a width gets through.
    if (std::abs(x - m_lastContentScale) < kScaleEpsilon
        && qFuzzyCompare(ratio, m_lastDevicePixelRatio))
        return;
    m_lastContentScale = x;
    m_lastDevicePixelRatio = ratio;
    m_queries.scaleContent(x);
}

QPoint StrategyFit::clampToScreen(QPoint wanted) const
{
    const std::optional<QRect> available = m_screen.available();
    if (!available)
        return wanted;
    return strategyKeptOnScreen(wanted, m_window.frameGeometry(), m_window.pos(), *available);
}

void StrategyFit::placeInitially()
{
    // The screen decides the scale and the area to stay in, so it is bound before relayout, and
    // the position is computed from the size relayout leaves.
    if (const std::optional<QPoint> point = m_placement.screenPoint())
        m_screen.bind(QGuiApplication::screenAt(*point));
    relayout();
    const QPoint wanted =
        m_placement.firstPosition(m_screen.available(), m_window.size(), m_window.pos());
    const QPoint placed = clampToScreen(wanted);
    // Marked as placed before the move, so code that the move triggers already sees placed().
    m_placement.place(placed);
    m_window.move(placed);
}

bool StrategyFit::steady() const
{
    return m_placement.placed() && !m_window.isMinimized() && !m_relayoutGuard
           && !m_queries.moving();
}

void StrategyFit::save()
{
    if (!steady())
        return;
    emit sizeSaved(strategyDesignSizeOf(m_window.width(), screenScale()));
    emit positionSaved(m_window.pos());
}

}
