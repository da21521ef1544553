/*
 * Folds many asks to restack into one: `schedule` queues a zero-delay timer, and `now` calls the
 * function given at construction with `m_running` set around it.
 */
#include "game/views/StrategyRestack.h"

#include "game/views/StrategyStacking.h"

#include <QTimer>
#include <QWidget>

namespace lumiaro {

StrategyRestack::StrategyRestack(QWidget& window, std::function<void()> raise)
    : m_window(window)
    , m_raise(std::move(raise))
{
}

bool StrategyRestack::shows() const
{
    return m_window.isVisible() && !m_window.isMinimized();
}

void StrategyRestack::schedule()
{
    // An event delivered while the restack runs stops at `m_running` and so queues no further one.
    // `now` checks `shows` again, as the window may hide before the timer fires.
    if (m_queued || m_running || !shows())
        return;
    m_queued = true;
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        now();
    });
}

void StrategyRestack::notice(const QWidget* widget, QEvent::Type type, bool ours)
{
    switch (type) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowActivate:
    case QEvent::WindowStateChange:
    case QEvent::ZOrderChange:
    case QEvent::WinIdChange:
        if (widget && widget->isWindow() && (ours || StrategyStacking::isFloatPopupWindow(widget)))
            schedule();
        break;
    default:
        break;
    }
}

void StrategyRestack::now()
{
    if (m_running || !shows())
        return;
    m_running = true;
    m_raise();
    m_running = false;
}

}
