#include "float/FloatPressTalk.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using lumiaro::FloatPressTalk;
using namespace std::chrono_literals;

TEST(FloatPressTalk, OnlySpeechWhileTheKeyIsHeldStartsTheSilenceOver)
{
    FloatPressTalk talk;
    talk.hear(0.5);
    EXPECT_FALSE(talk.timing()) << "speech before the press is not timed";
    talk.press();
    auto* timer = talk.findChild<QTimer*>();
    ASSERT_TRUE(timer);
    // A loud sample just before the end must still put it off.
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(timer->interval(), int(FloatPressTalk::kSilence.count()));
    // Time has to pass for a restart to show in the remaining time.
    QTest::qWait(50);
    const int before = timer->remainingTime();
    talk.hear(FloatPressTalk::kSpeechAmplitude);
    EXPECT_LE(timer->remainingTime(), before) << "a quiet sample is no speech";
    talk.hear(0.5);
    EXPECT_GT(timer->remainingTime(), before);
    talk.release();
    talk.hear(0.5);
    EXPECT_FALSE(talk.timing()) << "speech after the release is not timed";
}

TEST(FloatPressTalk, QuietForTheWholeSilenceEndsTheCaptureOnceAPress)
{
    FloatPressTalk talk;
    talk.setSilence(1ms);
    QSignalSpy silent(&talk, &FloatPressTalk::silent);
    talk.press();
    ASSERT_TRUE(silent.wait(2000));
    talk.hear(0.5);
    EXPECT_FALSE(talk.timing()) << "a late loud sample starts nothing";
    // Proves that nothing more comes: twenty times the silence passes.
    QTest::qWait(20);
    EXPECT_EQ(silent.count(), 1);
    talk.press();
    talk.release();
    // Proves that nothing comes after the release: twenty times the silence passes.
    QTest::qWait(20);
    EXPECT_EQ(silent.count(), 1) << "a release in time ends nothing";
}

}
