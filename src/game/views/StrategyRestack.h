#pragma once

#include <QEvent>
#include <QObject>

#include <functional>

class QWidget;

namespace lumiaro {

/// Keeps the float ball's popups above a strategy window while it shows: any number of asks in
/// one turn of the event loop restack once, a restack never runs inside another, and a hidden or
/// minimized window restacks nothing.
class StrategyRestack : public QObject {
    Q_OBJECT

public:
    /// `raise` restacks; `window` owns the restack.
    explicit StrategyRestack(QWidget& window, std::function<void()> raise);

    /// Restacks once the event loop turns.
    void schedule();
    /// Restacks at once.
    void now();
    /// Restacks once the event loop turns after an event of `type` that may change what lies
    /// above what, on a window of its own that is one of the strategy window's (`ours`) or a
    /// float popup.
    void notice(const QWidget* widget, QEvent::Type type, bool ours);

private:
    bool shows() const;

    QWidget& m_window;
    std::function<void()> m_raise;
    bool m_queued = false;
    bool m_running = false;
};

}
