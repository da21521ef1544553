/*
 * Checks the text form of play durations and the timer that reports and logs the length of a
 * session. The timer ticks through the event loop of its own thread, so the tests wait on a signal
 * spy or block the thread on purpose, and use the captured log to see which session was counted
 * and what was billed.
 */
#include "game/PlayTimer.h"

#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

using lumiaro::formatPlayDuration;
using lumiaro::PlayTimer;

TEST(PlayDuration, IsHoursMinutesSecondsWithUnlimitedHours)
{
    // 3661 is 3600 + 60 + 1. Negative input counts as zero, and 360000 s is 100 hours, so the
    // hours field grows past two digits instead of wrapping.
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},  {59, "00:00:59"},      {3661, "01:01:01"},
        {-5, "00:00:00"}, {360000, "100:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatPlayDuration(seconds), text) << seconds;
}

TEST(PlayTimer, TicksEachSecondAndKeepsTheFirstSessionOfTwoStarts)
{
    testing_support::LogCapture log;
    PlayTimer timer;
    EXPECT_EQ(timer.totalSeconds(), 0);
    QSignalSpy ticks(&timer, &PlayTimer::ticked);
    // Started before the timer's own clock, so that it reads at least what the timer waited.
    QElapsedTimer clock;
    clock.start();
    timer.start({"s-1", "5", "bot-1"});
    timer.start({"s-2", "3", "bot-2"});
    // start() itself sends the tick for second 0. The second start is ignored and adds neither a
    // tick nor a new session.
    ASSERT_EQ(ticks.count(), 1);
    EXPECT_EQ(ticks.at(0).at(1).toString(), "00:00:00");

    ASSERT_TRUE(ticks.wait(3000));
    // Leaves 100 ms of room for a timer that fires a little early.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(ticks.at(1).at(0).toLongLong(), 1);
    EXPECT_EQ(ticks.at(1).at(1).toString(), "00:00:01");

    timer.stop();
    // The total can still be read after the stop.
    EXPECT_EQ(timer.totalSeconds(), 1);
    QCoreApplication::processEvents();
    const qsizetype afterStop = ticks.count();
    QThread::msleep(1100); // Past the next tick, which must not come after the stop.
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks.count(), afterStop);
    EXPECT_EQ(log.count("start game_sessionid=s-1 game_id=5 bot_id=bot-1"), 1);
    EXPECT_EQ(log.count("s-2"), 0);
    EXPECT_EQ(log.count("stop game_sessionid=s-1 game_id=5 bot_id=bot-1"), 1);
    // Minutes are rounded up, so one second is already billed as one.
    EXPECT_EQ(log.count("duration=00:00:01 total_seconds=1 billed_minutes_ceil=1"), 1);
}

TEST(PlayTimer, ReportsTheSecondsThatAStalledThreadSkipped)
{
    testing_support::LogCapture log;
    PlayTimer timer;
    QSignalSpy ticks(&timer, &PlayTimer::ticked);
    timer.start({"s-3", "1", "bot"});
    QThread::msleep(3500); // The GUI thread stalls: the stall is the input.
    ASSERT_TRUE(ticks.wait(3000));
    const qlonglong jumped = ticks.last().at(0).toLongLong();
    // The total follows elapsed time and not the number of ticks: 3.5 s of stall makes the next
    // tick jump from 0 to 3, or further on a slow machine. The log line is therefore built from
    // the value received.
    EXPECT_GE(jumped, 3);
    EXPECT_EQ(log.count("tick 跳秒: 0 -> " + std::to_string(jumped)), 1);
    timer.stop();
    EXPECT_EQ(log.count("billed_minutes_ceil=1"), 1);
}
