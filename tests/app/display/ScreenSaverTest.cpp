/*
 * Checks that a display power filter follows screen saver signals on the D-Bus session bus: an
 * active signal ends in displayOff, an inactive one in displayOn and a single scheduled redraw. A
 * small fake screen saver owns the service name and sends the signals over a connection of its
 * own. Results are read from signal spies and captured log lines, and as delivery needs the event
 * loop, the cases that announce something wait before they count.
 */
#include "app/display/MonitorPowerEventFilter.h"
#include "support/LogCapture.h"
#include "support/desktop/LoginManagerBus.h"
#include "support/server/Wait.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QWidget>

namespace lumiaro {
namespace {

using testing_support::LoginManagerBus;

constexpr int kDeliveryMs = 5000;
// Short, so that a case can sit out twice the delay, 200 ms, to show that no redraw came.
constexpr std::chrono::milliseconds kQuickRedraw{100};

/// A screen saver on the session bus of the case's desktop, which announces on demand that it
/// took over the screen or gave it back.
class StandInScreenSaver {
public:
    // Registering fails when another owner holds the name; the result is kept so that a case can
    // stop before it waits for signals.
    StandInScreenSaver() { m_registered = m_bus.registerService(QString::fromLatin1(kService)); }
    ~StandInScreenSaver()
    {
        // The name is given up while the connection is still open; the connection is then dropped
        // by its name, so that the next instance can open it anew.
        m_bus.unregisterService(QString::fromLatin1(kService));
        QDBusConnection::disconnectFromBus(QString::fromLatin1(kConnection));
    }

    bool registered() const { return m_registered; }

    // The path can be changed to send the same signal from an object the filter should not listen
    // to.
    void announce(bool active, const char* path = kPath)
    {
        QDBusMessage message =
            QDBusMessage::createSignal(QString::fromLatin1(path), QString::fromLatin1(kService),
                                       QStringLiteral("ActiveChanged"));
        message << active;
        m_bus.send(message);
    }

private:
    static constexpr char kService[] = "org.freedesktop.ScreenSaver";
    static constexpr char kPath[] = "/org/freedesktop/ScreenSaver";
    static constexpr char kConnection[] = "screen-saver-stand-in";
    QDBusConnection m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                          QString::fromLatin1(kConnection));
    bool m_registered = false;
};

TEST(MonitorPowerFromTheScreenSaver, ItsStartTurnsTheDisplayOffAndItsEndOnWithOneRedraw)
{
    LoginManagerBus login;
    ASSERT_TRUE(login.running());
    StandInScreenSaver saver;
    ASSERT_TRUE(saver.registered());
    testing_support::LogCapture log;
    QWidget window;
    window.show();
    MonitorPowerEventFilter filter;
    filter.setRedrawDelay(kQuickRedraw);
    QSignalSpy off(&filter, &MonitorPowerEventFilter::displayOff);
    std::vector<int> redrawsScheduledAtOn;
    // Notes how many redraws had been scheduled at the moment displayOn was emitted, which a check
    // afterwards could not tell.
    QObject::connect(&filter, &MonitorPowerEventFilter::displayOn, [&] {
        redrawsScheduledAtOn.push_back(log.count("scheduleRedraw: reason=MONITOR_POWER_ON"));
    });
    filter.tryRegister();
    ASSERT_TRUE(filter.isRegistered());
    EXPECT_EQ(log.count("monitor power followed through the screen saver"), 1);

    saver.announce(true);
    ASSERT_TRUE(off.wait(kDeliveryMs));
    EXPECT_EQ(log.count("WM_POWERBROADCAST: monitor power state=0"), 1);
    test::runEventsFor(kQuickRedraw * 2);
    EXPECT_EQ(log.count("scheduleRedraw:"), 0);
    EXPECT_EQ(log.count("forceRedrawAllWindows: redrawn"), 0);

    saver.announce(false);
    ASSERT_TRUE(test::waitUntil([&] { return log.count("forceRedrawAllWindows: redrawn") > 0; },
                                std::chrono::milliseconds(kDeliveryMs)));
    EXPECT_EQ(log.count("WM_POWERBROADCAST: monitor power state=1"), 1);
    // Announced first, then the windows are repainted.
    EXPECT_EQ(redrawsScheduledAtOn, std::vector<int>{0});
    EXPECT_EQ(log.count("scheduleRedraw: reason=MONITOR_POWER_ON"), 1);
    EXPECT_EQ(off.count(), 1);
}

TEST(MonitorPowerFromTheScreenSaver, IsFollowedOnceWithoutALoginManagerAndOnItsOwnPathOnly)
{
    LoginManagerBus login(LoginManagerBus::Manager::Absent);
    ASSERT_TRUE(login.running());
    StandInScreenSaver saver;
    ASSERT_TRUE(saver.registered());
    testing_support::LogCapture log;
    MonitorPowerEventFilter filter;
    QSignalSpy off(&filter, &MonitorPowerEventFilter::displayOff);
    QSignalSpy on(&filter, &MonitorPowerEventFilter::displayOn);
    // Without a login manager nothing counts as registered, so a second try follows again.
    filter.tryRegister();
    filter.tryRegister();
    ASSERT_FALSE(filter.isRegistered());

    // D-Bus keeps the order of messages from one sender, so once displayOn arrives the two earlier
    // signals have been dealt with. A count of 1 for displayOff then covers both the foreign path
    // and the doubled tryRegister().
    saver.announce(true, "/ScreenSaver");
    saver.announce(true);
    saver.announce(false);
    ASSERT_TRUE(on.wait(kDeliveryMs));
    EXPECT_EQ(off.count(), 1);
    EXPECT_EQ(on.count(), 1);
}

TEST(MonitorPowerFromTheScreenSaver, WithoutAScreenSaverTheRestIsStillFollowed)
{
    LoginManagerBus login;
    ASSERT_TRUE(login.running());
    testing_support::LogCapture log;
    MonitorPowerEventFilter filter;
    filter.tryRegister();
    // Registration rests on the login manager, so it succeeds even though no screen saver owns the
    // name.
    EXPECT_TRUE(filter.isRegistered());
    EXPECT_EQ(log.count("screen saver not available: monitor power is not followed"), 1);
}

}
}
