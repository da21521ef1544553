/*
 * Checks how PowerEvents turns a login manager's announcements into signals, with LoginManagerBus
 * as the login manager. In each test the bus must be running before follow() is called, since
 * follow() reports at once whether there is anything to follow. The tests that announce something
 * attach their signal spies before that, so no signal slips by uncounted.
 */
#include "platform/desktop/PowerEvents.h"
#include "support/desktop/LoginManagerBus.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using testing_support::LoginManagerBus;
using Outcome = platform::PowerEvents::Following::Outcome;

constexpr int kDeliveryMs = 5000;

TEST(PowerEvents, FollowsSleepWakeAndUnlockThatTheLoginManagerAnnounces)
{
    LoginManagerBus bus;
    ASSERT_TRUE(bus.running());
    platform::PowerEvents events;
    QSignalSpy suspending(&events, &platform::PowerEvents::suspending);
    QSignalSpy resumed(&events, &platform::PowerEvents::resumed);
    QSignalSpy unlocked(&events, &platform::PowerEvents::sessionUnlocked);

    const auto following = events.follow();
    ASSERT_EQ(following.outcome, Outcome::Following) << following.detail.toStdString();
    EXPECT_TRUE(following.sessionFollowed);
    EXPECT_EQ(following.session, QString::fromLatin1(LoginManagerBus::kSessionPath));

    bus.announceSleep(true);
    ASSERT_TRUE(suspending.wait(kDeliveryMs));
    bus.announceSleep(false);
    ASSERT_TRUE(resumed.wait(kDeliveryMs));
    bus.announceLock();
    bus.announceUnlock();
    ASSERT_TRUE(unlocked.wait(kDeliveryMs));
    // Counts are read after the last wait, so a repeated signal during the whole sequence would
    // show as 2.
    EXPECT_EQ(suspending.count(), 1);
    EXPECT_EQ(resumed.count(), 1);
    EXPECT_EQ(unlocked.count(), 1);
}

TEST(PowerEvents, ASecondFollowSubscribesNothingMore)
{
    LoginManagerBus bus;
    ASSERT_TRUE(bus.running());
    platform::PowerEvents events;
    QSignalSpy suspending(&events, &platform::PowerEvents::suspending);
    QSignalSpy resumed(&events, &platform::PowerEvents::resumed);
    ASSERT_EQ(events.follow().outcome, Outcome::Following);
    EXPECT_EQ(events.follow().outcome, Outcome::Following);

    bus.announceSleep(true);
    bus.announceSleep(false);
    // Waiting for the later announcement covers the earlier one too. A doubled subscription would
    // deliver each of them twice and raise both counts to 2.
    ASSERT_TRUE(resumed.wait(kDeliveryMs));
    EXPECT_EQ(suspending.count(), 1);
    EXPECT_EQ(resumed.count(), 1);
}

TEST(PowerEvents, WithoutALoginManagerNothingIsFollowed)
{
    LoginManagerBus bus(LoginManagerBus::Manager::Absent);
    ASSERT_TRUE(bus.running());
    platform::PowerEvents events;
    const auto following = events.follow();
    EXPECT_EQ(following.outcome, Outcome::Unavailable);
    EXPECT_FALSE(following.sessionFollowed);
}

}
