/*
 * Turns the end of a played video into one delayed due() signal that carries the request's id.
 * follow() feeds the timer from a video watch; playing again, a seek or a reset stops it before it
 * fires.
 */
#include "game/views/StrategyAutoClose.h"

#include "game/views/StrategyVideoWatch.h"

namespace lumiaro {

StrategyAutoClose::StrategyAutoClose(int delayMs, QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { emit due(m_requestId); });
}

void StrategyAutoClose::reset()
{
    m_timer.stop();
    m_hasPlayed = false;
}

void StrategyAutoClose::cancel()
{
    // Keeps m_hasPlayed, so a video that is sought midway can still arm the timer when it ends.
    m_timer.stop();
}

void StrategyAutoClose::playing()
{
    m_timer.stop();
    m_hasPlayed = true;
}

void StrategyAutoClose::ended(quint64 requestId)
{
    if (!m_hasPlayed)
        return;
    // Used up by this arming: a second end without playing() in between returns above and does not
    // restart the delay.
    m_hasPlayed = false;
    m_requestId = requestId;
    m_timer.start();
}

void StrategyAutoClose::follow(const StrategyVideoWatch& watch,
                               std::function<bool(quint64)> current)
{
    connect(&watch, &StrategyVideoWatch::ended, this, [this, current](quint64 requestId) {
        if (current(requestId))
            ended(requestId);
    });
    connect(&watch, &StrategyVideoWatch::playing, this, [this, current](quint64 requestId) {
        if (current(requestId))
            playing();
    });
    connect(&watch, &StrategyVideoWatch::seeked, this, [this, current](quint64 requestId) {
        if (current(requestId))
            cancel();
    });
}

}
