#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QThread>

#include <memory>

namespace testing_support {

/// A system bus of the test's own with a stand-in login manager on it, which answers the session
/// lookup and announces sleep, wake and unlocks on demand. Construct it before anything in the
/// process uses the system bus: it points the process's system bus at itself.
class LoginManagerBus {
public:
    static constexpr char kSessionPath[] = "/org/freedesktop/login1/session/_31";

    enum class Manager { Present, Absent };
    explicit LoginManagerBus(Manager manager = Manager::Present);
    ~LoginManagerBus();

    /// False when the bus could not be started; the test cannot go on then.
    bool running() const { return m_bus.isConnected(); }

    void announceSleep(bool starting);
    void announceUnlock();
    void announceLock();

private:
    class Objects;

    QProcess m_daemon;
    QThread m_thread;
    std::unique_ptr<Objects> m_objects;
    QDBusConnection m_bus{QString()};
};

}
