#include "game/views/StrategyRestack.h"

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
    if (m_queued || m_running || !shows())
        return;
    m_queued = true;
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        now();
    });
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
