#include "ui/animation/FrameTicker.h"

#include <QEvent>
#include <QWidget>

FrameTicker::FrameTicker(QWidget* widget, std::chrono::milliseconds interval)
    : QObject(widget)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &FrameTicker::tick);
    widget->installEventFilter(this);
    if (widget->isVisible())
        m_timer.start();
}

bool FrameTicker::eventFilter(QObject* watched, QEvent* event)
{
    // Minimizing and restoring a window sends these to all its visible children too.
    if (event->type() == QEvent::Show)
        m_timer.start();
    else if (event->type() == QEvent::Hide)
        m_timer.stop();
    return QObject::eventFilter(watched, event);
}
