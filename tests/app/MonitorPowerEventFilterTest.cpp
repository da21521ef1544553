#include "app/display/MonitorPowerEventFilter.h"
#include "support/LogCapture.h"
#include "support/desktop/LoginManagerBus.h"
#include "support/server/Wait.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWidget>

namespace lumiaro {
namespace {

using testing_support::LoginManagerBus;

constexpr int kDeliveryMs = 5000;
/// Short enough to keep the test quick, long enough for both announcements to join one redraw.
constexpr std::chrono::milliseconds kQuickRedraw{100};

TEST(MonitorPowerEventFilter, LogsAndAnnouncesSleepAndWakeFromTheSystem)
{
    LoginManagerBus bus;
    ASSERT_TRUE(bus.running());
    testing_support::LogCapture log;
    MonitorPowerEventFilter filter;
    QSignalSpy suspended(&filter, &MonitorPowerEventFilter::systemSuspended);
    QSignalSpy resumed(&filter, &MonitorPowerEventFilter::systemResumed);

    filter.tryRegister();
    filter.tryRegister();
    ASSERT_TRUE(filter.isRegistered());
    EXPECT_EQ(log.count("MonitorPower notification registered on bus '"), 1);
    EXPECT_EQ(log.count("session notification registration failed"), 0);

    bus.announceSleep(true);
    ASSERT_TRUE(suspended.wait(kDeliveryMs));
    bus.announceSleep(false);
    ASSERT_TRUE(resumed.wait(kDeliveryMs));
    EXPECT_EQ(log.count("WM_POWERBROADCAST: system suspend (PBT_APMSUSPEND)"), 1);
    EXPECT_EQ(log.count("WM_POWERBROADCAST: system resume (PBT_APMRESUME*)"), 1);
}

TEST(MonitorPowerEventFilter, AnUnlockRepaintsTheWindowsOnceAfterTheRedrawDelay)
{
    LoginManagerBus bus;
    ASSERT_TRUE(bus.running());
    testing_support::LogCapture log;
    QWidget window;
    window.show();
    MonitorPowerEventFilter filter;
    filter.setRedrawDelay(kQuickRedraw);
    filter.tryRegister();
    ASSERT_TRUE(filter.isRegistered());

    bus.announceUnlock();
    bus.announceUnlock();
    ASSERT_TRUE(test::waitUntil([&] { return log.count("forceRedrawAllWindows: redrawn") > 0; },
                                std::chrono::milliseconds(kDeliveryMs)));
    EXPECT_EQ(log.count("scheduleRedraw: reason=WM_WTSSESSION_CHANGE"), 2);
    test::runEventsFor(kQuickRedraw * 2);
    EXPECT_EQ(log.count("forceRedrawAllWindows: redrawn"), 1);
}

TEST(MonitorPowerEventFilter, RunsOnWithoutALoginManager)
{
    LoginManagerBus bus(LoginManagerBus::Manager::Absent);
    ASSERT_TRUE(bus.running());
    testing_support::LogCapture log;
    MonitorPowerEventFilter filter;
    filter.tryRegister();
    EXPECT_FALSE(filter.isRegistered());
    EXPECT_EQ(log.count("login manager not available: power events are not followed"), 1);
}

}
}
