#pragma once

#include <QObject>
#include <QString>

namespace platform {

/// The machine's sleep and wake and the unlock of this user's session, as the system announces
/// them. It is bound to no window, so closing every window (a logout) loses none of them. Without
/// the system's announcer the program runs on without them. GUI thread.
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
    };

    explicit PowerEvents(QObject* parent = nullptr);

    /// Subscribes to the announcements. Once it has succeeded a further call subscribes nothing
    /// more and reports the same outcome.
    Following follow();

signals:
    /// Before the machine sleeps.
    void suspending();
    /// After it woke.
    void resumed();
    void sessionUnlocked();

private slots:
    void onSleepAnnounced(bool starting);
    void onSessionUnlocked();

private:
    Following m_following;
};

}
