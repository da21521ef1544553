#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace platform {
class PowerEvents;
}

namespace lumiaro {

/// Follows the machine's power and session events that the system announces: suspend and resume,
/// the monitor powering off and on, session unlock, and display changes after which windows are
/// repainted.
/// It is bound to no window, so closing or destroying windows (a logout) loses none of its
/// events. Where the system announces none, the program runs on without them. GUI thread.
class MonitorPowerEventFilter : public QObject {
    Q_OBJECT

public:
    static constexpr int kRedrawDelayMs = 300;

    explicit MonitorPowerEventFilter(QObject* parent = nullptr);

    /// Subscribes once to the system's announcements; nothing when already subscribed.
    void tryRegister();
    bool isRegistered() const { return m_registered; }
    /// How long a redraw waits for more announcements to join it; a test shortens it.
    void setRedrawDelay(std::chrono::milliseconds delay) { m_redrawTimer.setInterval(delay); }

signals:
    void displayOff();
    void displayOn();
    void systemSuspended();
    void systemResumed();

public slots:
    /// The system's announcement: `start` before the sleep, false after waking.
    void onPrepareForSleep(bool start);
    void onSessionUnlocked();
    void onDisplayChanged();
    /// The system's announcement that the monitor powered on (`on`) or off.
    void onMonitorPowerChanged(bool on);

private:
    void scheduleRedraw(const char* reason);

    platform::PowerEvents* m_power;
    bool m_registered = false;
    QTimer m_redrawTimer;
};

/// Repaints every visible top-level widget and its visible children.
void forceRedrawAllWindows();

}
