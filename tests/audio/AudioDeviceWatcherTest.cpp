/*
 * Follows the watcher's cached default input and output while the tests change the sound server's
 * defaults. Probes run on a thread pool shared by the watchers, and their answers are posted to
 * the test's thread, so nothing arrives until the event loop runs. A native report of an output
 * already in the cache switches at once, while an unknown one leads to a probe. Most cases let the
 * first probes finish before they attach spies, so that start-up is not mistaken for a change.
 */
#include "audio/devices/AudioDeviceWatcher.h"
#include "../support/LogCapture.h"
#include "PlaybackSound.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The longest a wait may take; waits end early once their condition holds.
constexpr int kPatienceMs = 10000;
/// The watchers here gather a change's reports for a quarter of the program's time.
constexpr int kDebounceMs = AudioDeviceWatcher::kDebounceMs / 4;

/// A watcher of its own whose first probes have answered.
std::unique_ptr<AudioDeviceWatcher> readyWatcher()
{
    auto watcher = std::make_unique<AudioDeviceWatcher>(nullptr, kDebounceMs);
    // The signal comes once, so waiting for it after the output is ready would run into the time
    // limit. No answer can slip in between this check and the spy, because the event loop does not
    // run there.
    if (watcher->isInitialOutputPending()) {
        QSignalSpy ready(watcher.get(), &AudioDeviceWatcher::initialOutputReady);
        // EXPECT is used because gtest's ASSERT macros return without a value and so do not
        // compile in a function that returns one.
        EXPECT_TRUE(ready.wait(kPatienceMs));
    }
    // The input's first probe is silent: wait until it has filled the cache.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher->defaultInputId().isEmpty(); }, kPatienceMs));
    return watcher;
}

}

TEST(AudioDeviceWatcher, FirstProbesFillTheCacheAndAnnounceOnlyThatTheOutputIsReady)
{
    AudioDeviceWatcher watcher(nullptr, kDebounceMs);
    // Holds however fast the probe is: its answer needs the event loop, which has not run since
    // the watcher was made.
    EXPECT_TRUE(watcher.isInitialOutputPending());
    EXPECT_TRUE(watcher.defaultOutputDevice().isNull());
    QSignalSpy ready(&watcher, &AudioDeviceWatcher::initialOutputReady);
    QSignalSpy outputChanged(&watcher, &AudioDeviceWatcher::defaultOutputChanged);
    QSignalSpy inputChanged(&watcher, &AudioDeviceWatcher::defaultInputChanged);

    ASSERT_TRUE(ready.wait(kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.defaultInputId().isEmpty(); }, kPatienceMs));
    // Past a debounce, in which a wrongful announcement of a change would come.
    QTest::qWait(kDebounceMs + 200);

    EXPECT_FALSE(watcher.isInitialOutputPending());
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(outputChanged.count(), 0);
    EXPECT_EQ(inputChanged.count(), 0);
    EXPECT_EQ(watcher.defaultOutputId(), "speakers");
    EXPECT_EQ(watcher.defaultOutputDescription(), "Speakers");
    EXPECT_FALSE(watcher.defaultOutputDevice().isNull());
    EXPECT_EQ(watcher.defaultInputId(), "microphone");
    EXPECT_TRUE(watcher.hasUsableInputDevice());
}

TEST(AudioDeviceWatcher, SwitchesAtOnceToAKnownOutputAndOnlyRefreshesTheCacheAfterwards)
{
    sound::loadNullSink("headset", "Headset");
    auto watcher = readyWatcher();
    // The fast switch needs the new output in the cache. Switching before the list holds both
    // speakers and headset could take the slower way through a probe.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->outputs().size() >= 2; }, kPatienceMs));
    QSignalSpy changed(watcher.get(), &AudioDeviceWatcher::defaultOutputChanged);
    testing_support::LogCapture log;

    sound::setDefaultSink("headset");
    ASSERT_TRUE(changed.wait(kPatienceMs));
    // Whatever Qt reports afterwards must not announce the same switch again.
    QTest::qWait(kDebounceMs * 3);

    ASSERT_EQ(changed.count(), 1);
    // The signal carries the id first and the readable name second.
    EXPECT_EQ(changed.at(0).at(0).toByteArray(), "headset");
    EXPECT_EQ(changed.at(0).at(1).toString(), "Headset");
    EXPECT_EQ(watcher->defaultOutputId(), "headset");
    EXPECT_EQ(log.count("fast-switch: [Speakers] -> [Headset] (cache hit)"), 1);
}

TEST(AudioDeviceWatcher, AnOutputThatAppearsAsTheNewDefaultIsFoundByAProbe)
{
    auto watcher = readyWatcher();
    QSignalSpy changed(watcher.get(), &AudioDeviceWatcher::defaultOutputChanged);

    // Loading the sink and making it the default are two changes in the server, yet they must end
    // in a single announcement.
    sound::loadNullSink("usb", "USB Speakers");
    sound::setDefaultSink("usb");
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->defaultOutputId() == "usb"; }, kPatienceMs));
    QTest::qWait(kDebounceMs * 3); // Past the debounce, after which a second change must not come.

    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(watcher->defaultOutputDescription(), "USB Speakers");
}

TEST(AudioDeviceWatcher, NativeReportsOfTheSameOrAnUnknownOutputAnnounceNothingAtOnce)
{
    auto watcher = readyWatcher();
    QSignalSpy changed(watcher.get(), &AudioDeviceWatcher::defaultOutputChanged);
    testing_support::LogCapture log;

    watcher->onNativeDefaultDeviceChanged("speakers");
    watcher->onNativeDefaultDeviceChanged("nowhere");
    // Checked before the event loop runs again, so only what the two calls did directly can show
    // here.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(log.count("native callback: same device, skip (id=speakers)"), 1);
    EXPECT_EQ(log.count("native callback: cache miss (id=nowhere), fallback to probe"), 1);

    // The probe that follows finds the real default unchanged.
    ASSERT_TRUE(watcher->isOutputProbePending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher->isOutputProbePending(); }, kPatienceMs));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(watcher->defaultOutputId(), "speakers");
}

TEST(AudioDeviceWatcher, ALoopbackOfTheSpeakersIsNoUsableMicrophone)
{
    // The description is matched without regard to case, and words around the match do not matter:
    // "STEREO MIX (Realtek)" is refused just like "Stereo Mix".
    const struct {
        const char* description;
        bool usable;
    } cases[] = {
        {"Stereo Mix", false},       {"STEREO MIX (Realtek)", false}, {"Wave Out Mix", false},
        {"Desktop LOOPBACK", false}, {"Headset Microphone", true},
    };
    auto watcher = readyWatcher();
    int number = 0;
    for (const auto& [description, usable] : cases) {
        // Each case needs a name of its own: with a repeated one the wait below would be satisfied
        // by the previous case's input.
        const QString name = QStringLiteral("input%1").arg(++number);
        // All the inputs are fed from the speakers' monitor, even the one called a headset
        // microphone, so the description alone makes the difference.
        sound::loadRemapSource(name, description, "speakers.monitor");
        sound::setDefaultSource(name);
        ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->defaultInputId() == name.toUtf8(); },
                                    kPatienceMs))
            << description;
        EXPECT_EQ(watcher->hasUsableInputDevice(), usable) << description;
    }
}

TEST(AudioDeviceWatcher, AProbeThatAnswersAfterItsWatcherIsGoneReachesNoOther)
{
    auto gone = std::make_unique<AudioDeviceWatcher>(nullptr, kDebounceMs);
    AudioDeviceWatcher kept;
    QSignalSpy ready(&kept, &AudioDeviceWatcher::initialOutputReady);
    // Destroyed before the event loop has run, so none of its probes can have delivered an answer
    // yet.
    gone.reset();

    ASSERT_TRUE(ready.wait(kPatienceMs));
    // The pool has to be idle before the posted events are delivered; otherwise a late probe could
    // post its answer after the check.
    EXPECT_TRUE(AudioDeviceWatcher::probePool().waitForDone(kPatienceMs));
    // The gone watcher's answers are posted to this thread: they are all delivered now, and must
    // find no one.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(kept.defaultOutputId(), "speakers");
}
