/*
 * Turns mouse releases on a label into calls of the stored handler; the mode decides which
 * releases count.
 */
#include "ui/text/ClickableLabel.h"

#include <QMouseEvent>

ClickableLabel::ClickableLabel(QWidget* parent, Mode mode)
    : QLabel(parent)
    , m_mode(mode)
{
}

void ClickableLabel::setClickHandler(std::function<void()> handler)
{
    m_handler = std::move(handler);
}

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    // Without the base call the event stays accepted, so it ends here instead of going on to the
    // parent.
    if (m_mode != Mode::Exclusive)
        QLabel::mousePressEvent(event);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_mode == Mode::LeftReleaseInside) {
        QLabel::mouseReleaseEvent(event);
        if (event->button() != Qt::LeftButton)
            return;
    }
    if (m_mode != Mode::Exclusive && !rect().contains(event->pos()))
        return;
    // A copy, because the handler may replace itself.
    if (const auto handler = m_handler)
        handler();
}
