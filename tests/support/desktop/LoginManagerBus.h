#pragma once

#include <QDBusConnection>
#include <QString>
#include <QThread>

#include <memory>

namespace testing_support {

/// A system bus of the test's own with a stand-in login manager on it, which answers the session
/// lookup and announces sleep, wake and unlocks on demand. A test program that links it has its
/// system bus (and its children's) at this bus's address from before main, so that no test ever
/// reaches the machine's own bus. The bus starts with the first of these and lasts as long as the
/// process, since the program's own connection to the system bus is made once and never again;
/// the stand-in is on it while one of these lives.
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

    QThread m_thread;
    std::unique_ptr<Objects> m_objects;
    QDBusConnection m_bus{QString()};
};

}
