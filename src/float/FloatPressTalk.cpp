#include "float/FloatPressTalk.h"

#include <QTimer>

namespace lumiaro {

FloatPressTalk::FloatPressTalk(QObject* parent)
    : QObject(parent)
{
}

void FloatPressTalk::press()
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        // A loud sample just before the end must still extend the capture: a coarse timer
        // would end it up to 5 % early.
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer, &QTimer::timeout, this, &FloatPressTalk::silent);
    }
    m_timer->start(m_silence);
}

void FloatPressTalk::release()
{
    if (m_timer)
        m_timer->stop();
}

void FloatPressTalk::hear(double level)
{
    if (level > kSpeechAmplitude && timing())
        m_timer->start(m_silence);
}

bool FloatPressTalk::timing() const
{
    return m_timer && m_timer->isActive();
}

}
