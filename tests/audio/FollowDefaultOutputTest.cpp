/*
 * Checks that a Qt audio output registered with followDefaultOutput() moves to the system's
 * default device, whichever of the output and the device watcher is made or destroyed first. The
 * watcher is a shared instance that finds its first default only after a while, so the tests reset
 * it and pump events until that search is over.
 */
#include "audio/playback/FollowDefaultOutput.h"
#include "SoundServer.h"
#include "audio/devices/AudioDeviceWatcher.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

/// Makes "headset" the default output and waits until the media layer knows it.
void chooseHeadset()
{
    sound_server::plugInDefaultOutput(QStringLiteral("headset"));
    ASSERT_TRUE(sound_server::pumpUntil(
        [] { return QMediaDevices::defaultAudioOutput().id() == QByteArray("headset"); }));
}

}

TEST(FollowDefaultOutput, AnOutputMadeBeforeTheWatcherTakesTheDefaultItFirstFinds)
{
    // Removes a watcher left by an earlier test, so that the output below is made before the new
    // one.
    AudioDeviceWatcher::resetForTests();
    QAudioOutput output;
    followDefaultOutput(&output);
    const QByteArray madeOn = output.device().id();
    // If the output already used the headset, the last check would pass without any following.
    ASSERT_NE(madeOn, QByteArray("headset"));
    chooseHeadset();

    AudioDeviceWatcher* devices = AudioDeviceWatcher::instance();
    ASSERT_TRUE(sound_server::pumpUntil([&] { return !devices->isInitialOutputPending(); }));
    ASSERT_EQ(devices->defaultOutputId(), QByteArray("headset"));
    EXPECT_EQ(output.device().id(), QByteArray("headset"));
}

TEST(FollowDefaultOutput, OutputAndWatcherMayEndInEitherOrder)
{
    AudioDeviceWatcher::resetForTests();
    AudioDeviceWatcher* devices = AudioDeviceWatcher::instance();
    ASSERT_TRUE(sound_server::pumpUntil([&] { return !devices->isInitialOutputPending(); }));
    auto gone = std::make_unique<QAudioOutput>();
    followDefaultOutput(gone.get());
    // Destroyed while registered, so the device change below must pass it by and still reach the
    // output that lives.
    gone.reset();
    QAudioOutput outlives;
    followDefaultOutput(&outlives);

    // Listens before the default changes, or the signal could be missed.
    QSignalSpy changes(devices, &AudioDeviceWatcher::defaultOutputChanged);
    chooseHeadset();
    ASSERT_TRUE(sound_server::pumpUntil([&] { return changes.count() == 1; }));
    EXPECT_EQ(outlives.device().id(), QByteArray("headset"));

    // The watcher ends first now; the output is destroyed after it.
    AudioDeviceWatcher::resetForTests();
}
