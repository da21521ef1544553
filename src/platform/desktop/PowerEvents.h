#pragma once

#include <QObject>
#include <QString>

namespace platform {

/// The machine's sleep and wake, the unlock of this user's session and the monitor's power, as the
/// system announces them; the desktop's screen saver taking over the screen counts as the monitor
/// powering off, and its end as the monitor powering on. It is bound to no window, so closing
/// every window (a logout) loses none of them. Without the system's announcer the program runs on
/// without them. GUI thread.
class PowerEvents : public QObject {
    Q_OBJECT

public:
    /// What `follow` achieved, for the caller to report.
    struct Following {
        enum class Outcome { Unavailable, Failed, Following };
        Outcome outcome = Outcome::Unavailable;
        /// Where the announcements come from when following; why they cannot when failed.
        QString detail;
        /// Whether unlocks are followed too; `session` names the session either way (may be empty).
        bool sessionFollowed = false;
        QString session;
        /// Whether the monitor's power is followed; independent of the outcome above.
        bool monitorFollowed = false;
    };

    explicit PowerEvents(QObject* parent = nullptr);

    /// Subscribes to the announcements. Once one of them is followed, a further call subscribes
    /// nothing more to it and reports it the same.
    Following follow();

signals:
    /// Before the machine sleeps.
    void suspending();
    /// After it woke.
    void resumed();
    void sessionUnlocked();
    /// The monitor powered on (`on`) or off.
    void monitorPowerChanged(bool on);

private slots:
    void onSleepAnnounced(bool starting);
    void onSessionUnlocked();
    void onScreenSaverActive(bool active);

private:
    Following followLoginManager();
    bool followScreenSaver();

    Following m_following;
    bool m_monitorFollowed = false;
};

}
