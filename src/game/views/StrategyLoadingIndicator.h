#pragma once

#include <QObject>
#include <QTimer>

namespace lumiaro {

/// Whether the strategy window shows its loading indicator: while its request loads, and for a
/// while after, so that a load that ends at once does not flash it. GUI thread.
class StrategyLoadingIndicator : public QObject {
    Q_OBJECT

public:
    static constexpr int kLingerMs = 250;

    explicit StrategyLoadingIndicator(int lingerMs = kLingerMs, QObject* parent = nullptr);

    /// Whether the current request loads; the indicator follows at the next `update`.
    void setBusy(bool busy) { m_busy = busy; }
    bool busy() const { return m_busy; }
    /// Shown while loading and while it lingers after.
    bool shown() const { return m_busy || m_lingering; }
    bool lingers() const { return m_lingering; }

    /// Follows `busy` in a window that shows: the indicator comes up at once and, once the load
    /// ends, lingers for the linger time. In a window that does not show it ends at once.
    void update(bool windowShown);
    /// Ends the linger at once: the indicator then shows only while loading.
    void end();

signals:
    /// The linger ran out with nothing loading: the indicator ended.
    void lingerEnded();

private:
    QTimer m_lingerTimer;
    bool m_busy = false;
    bool m_lingering = false;
};

}
