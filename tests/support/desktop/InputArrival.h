#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>

#include <set>
#include <utility>

/// What of the desktop's own input has reached this program since it was made: the releases of
/// keys and buttons, each counted once however far up the widgets it travels. Input sent through
/// the X server arrives in the server's own time; a case waits on this for it to have arrived.
class InputArrival : public QObject {
public:
    InputArrival() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputArrival() override { QCoreApplication::instance()->removeEventFilter(this); }

    /// Every key let go, modifiers too.
    int keyReleases() const { return int(m_keys.size()); }
    /// The keys let go that are no modifier: one for each character typed.
    int characterReleases() const
    {
        int found = 0;
        for (const auto& [key, time] : m_keys)
            found += key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt
                     && key != Qt::Key_Meta && key != Qt::Key_AltGr;
        return found;
    }
    int buttonReleases() const { return int(m_buttons.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (!key->isAutoRepeat())
                m_keys.insert({key->key(), key->timestamp()});
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            m_buttons.insert({int(mouse->button()), mouse->timestamp()});
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::set<std::pair<int, quint64>> m_keys;
    std::set<std::pair<int, quint64>> m_buttons;
};
