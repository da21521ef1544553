#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

namespace lumiaro {

/// Follows the machine's power and session events from the login manager of the system bus:
/// suspend and resume, session unlock, and display changes after which windows are repainted.
/// It is bound to no window, so closing or destroying windows (a logout) loses none of its
/// events. Without a login manager the program runs on without them. GUI thread.
class MonitorPowerEventFilter : public QObject {
    Q_OBJECT

public:
    static constexpr int kRedrawDelayMs = 300;

    explicit MonitorPowerEventFilter(QObject* parent = nullptr);

    /// Subscribes once to the login manager on `bus` (the system bus when not given); nothing
    /// when already subscribed.
    void tryRegister();
    void tryRegister(const QDBusConnection& bus);
    bool isRegistered() const { return m_registered; }

signals:
    void displayOff();
    void displayOn();
    void systemSuspended();
    void systemResumed();

public slots:
    /// The login manager's announcement: `start` before the sleep, false after waking.
    void onPrepareForSleep(bool start);
    void onSessionUnlocked();
    void onDisplayChanged();

private:
    void scheduleRedraw(const char* reason);

    bool m_registered = false;
    QTimer m_redrawTimer;
};

/// Repaints every visible top-level widget and its visible children.
void forceRedrawAllWindows();

}
