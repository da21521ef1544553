/*
 * Keeps the indicator up for a while after a load: `update` turns the busy flag into the linger
 * state and its timer.
 */
#include "game/views/StrategyLoadingIndicator.h"

namespace lumiaro {

StrategyLoadingIndicator::StrategyLoadingIndicator(int lingerMs, QObject* parent)
    : QObject(parent)
{
    m_lingerTimer.setSingleShot(true);
    m_lingerTimer.setInterval(lingerMs);
    connect(&m_lingerTimer, &QTimer::timeout, this, [this] {
        if (m_busy)
            return;
        end();
        emit lingerEnded();
    });
}

void StrategyLoadingIndicator::update(bool windowShown)
{
    if (!windowShown) {
        end();
        return;
    }
    if (m_busy) {
        m_lingerTimer.stop();
        // Set while still loading, so that the first `update` after the load finds it and starts
        // the timer.
        m_lingering = true;
    } else if (m_lingering && !m_lingerTimer.isActive()) {
        m_lingerTimer.start();
    }
}

void StrategyLoadingIndicator::end()
{
    m_lingerTimer.stop();
    m_lingering = false;
}

}
