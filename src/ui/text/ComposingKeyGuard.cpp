/*
 * Follows a line edit's input method events to know whether pre-edit text stands, and filters its
 * key presses by that.
 */
#include "ui/text/ComposingKeyGuard.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

void ComposingKeyGuard::install(QLineEdit* edit)
{
    new ComposingKeyGuard(edit);
}

ComposingKeyGuard::ComposingKeyGuard(QLineEdit* edit)
    : QObject(edit)
{
    edit->installEventFilter(this);
}

bool ComposingKeyGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::InputMethod:
        m_composing = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        break;
    case QEvent::FocusOut:
        // The field commits or drops what was composed when it loses the keyboard.
        m_composing = false;
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true ends the event before the field sees it. With no pre-edit text the same
        // keys pass through.
        if (m_composing && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape))
            return true;
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
