/*
 * Sets the hover icon when the pointer enters the button and the normal one when it leaves,
 * without consuming the event.
 */
#include "ui/icons/HoverIconFilter.h"

#include <QAbstractButton>
#include <QEvent>

HoverIconFilter::HoverIconFilter(QAbstractButton* button, QIcon normal, QIcon hover)
    : QObject(button)
    , m_button(button)
    , m_normal(std::move(normal))
    , m_hover(std::move(hover))
{
    button->installEventFilter(this);
}

bool HoverIconFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_button)
        return QObject::eventFilter(watched, event);
    // A null hover icon, as from a file that did not load, leaves the normal one showing.
    if (event->type() == QEvent::Enter && !m_hover.isNull())
        m_button->setIcon(m_hover);
    else if (event->type() == QEvent::Leave)
        m_button->setIcon(m_normal);
    return QObject::eventFilter(watched, event);
}
