/*
 * Runs the call's microphone capture, the loopback capture that serves as echo reference, the echo
 * canceller and the push-to-talk capture against a live sound server. Tones played into the
 * microphone_feed sink come back through the microphone source, and signal spies collect what the
 * captures send while the tests pump events. The captures ask a DefaultAudioDevices object for
 * their devices, which lets a test take the microphone away or announce a new output by hand.
 * PULSE_SERVER and the dump hooks belong to the whole process, so a case that changes them has to
 * reset them before it ends.
 */
#include "../support/CaptureFormat.h"
#include "../support/LogCapture.h"
#include "../support/SoundServerProcess.h"
#include "SoundServer.h"

#include "audio/capture/DefaultAudioDevices.h"
#include "audio/capture/LoopbackCapture.h"
#include "audio/capture/MicrophoneDump.h"
#include "audio/capture/RawAudioCapture.h"
#include "audio/capture/TalkAudioCapture.h"
#include "audio/capture/WebRtcApmCapture.h"
#include "audio/devices/AudioDeviceWatcher.h"
#include "audio/devices/WatchedAudioDevices.h"
#include "platform/LoadedLibrary.h"
#include "platform/Program.h"

#include <QMediaDevices>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace {

/// The system's devices, or none, with the output changes a test announces.
class TestDevices : public DefaultAudioDevices {
public:
    // Read at each request, so a test can take the microphone away between two starts of the same
    // capture.
    bool noInput = false;
    QAudioDevice defaultInputDevice() const override
    {
        // A null QAudioDevice stands for having no microphone.
        return noInput ? QAudioDevice() : QMediaDevices::defaultAudioInput();
    }
    QAudioDevice defaultOutputDevice() const override
    {
        return QMediaDevices::defaultAudioOutput();
    }
};

// Puts the first argument of every recorded signal end to end, in order, so that a stream sent in
// blocks can be measured as a whole.
QByteArray joined(const QSignalSpy& spy)
{
    QByteArray all;
    for (const auto& arguments : spy)
        all.append(arguments.at(0).toByteArray());
    return all;
}

}

TEST(RawAudioCapture, ACallHearsTheMicrophoneInWholeTenMsBlocksThroughOurCanceller)
{
    testing_support::LogCapture log;
    TestDevices devices;
    RawAudioCapture capture(nullptr, &devices);
    QSignalSpy frames(&capture, &RawAudioCapture::rawDataReceived);
    QSignalSpy levels(&capture, &RawAudioCapture::amplitudeChanged);
    QSignalSpy started(&capture, &RawAudioCapture::voiceActivityStarted);
    ASSERT_TRUE(capture.startCapture());
    // The microphone reports no echo cancellation of its own, so ours runs.
    EXPECT_TRUE(capture.isWebRtcApmActive());
    EXPECT_EQ(log.count("系统 AEC 不可用[startCapture]"), 1);
    EXPECT_EQ(log.count("WebRTC APM 创建成功"), 1);

    sound_server::Player player(QStringLiteral("microphone_feed"), sound_server::tone(1000, 2.0));
    // 48000 bytes are 24000 samples of 16 bits, or 1.5 s at 16000 Hz. The tone lasts 2 s, so it
    // should still be sounding when the capture stops.
    ASSERT_TRUE(sound_server::pumpUntil([&] { return joined(frames).size() >= 48000; }));
    capture.stopCapture();

    // 320 bytes are 160 samples of two bytes, 10 ms at 16000 Hz. One signal may carry several such
    // blocks, but no part of one.
    for (const auto& arguments : frames)
        EXPECT_EQ(arguments.at(0).toByteArray().size() % 320, 0);
    const auto samples = sound_server::int16Samples(joined(frames));
    // Answers which of the listed frequencies is the strongest, so it tells the tone from its
    // neighbours but does not measure the exact pitch.
    EXPECT_EQ(sound_server::strongest(samples, 16000, {440, 700, 1000, 1300, 2000}), 1000);
    EXPECT_GT(sound_server::rms(samples), 0.05);
    EXPECT_GE(started.count(), 1);
    ASSERT_FALSE(levels.isEmpty());
    // Stopping sends no closing zero level, unlike muting, so the last level still comes from the
    // tone.
    EXPECT_GT(levels.last().at(0).toDouble(), 0.5);
    EXPECT_FALSE(capture.isWebRtcApmActive());
}

TEST(RawAudioCapture, MutingSendsWhatWasCapturedThenNothing)
{
    TestDevices devices;
    RawAudioCapture capture(nullptr, &devices);
    QSignalSpy frames(&capture, &RawAudioCapture::rawDataReceived);
    QSignalSpy levels(&capture, &RawAudioCapture::amplitudeChanged);
    ASSERT_TRUE(capture.startCapture());
    ASSERT_TRUE(sound_server::pumpUntil([&] { return frames.count() >= 5; }));

    capture.setMuted(true);
    ASSERT_FALSE(levels.isEmpty());
    EXPECT_EQ(levels.last().at(0).toDouble(), 0.0);
    // Counted after the mute, because muting itself may send the samples still waiting and does
    // send a zero level. Counts taken before it would make these look like leaks.
    const qsizetype framesAtMute = frames.count();
    const qsizetype levelsAtMute = levels.count();
    // Muting twice changes nothing; in particular no second zero level is sent.
    capture.setMuted(true);
    // The condition never holds, so this simply runs the event loop for 300 ms, time enough for an
    // unmuted microphone to send more.
    sound_server::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(frames.count(), framesAtMute);
    EXPECT_EQ(levels.count(), levelsAtMute);

    capture.setMuted(false);
    // Sound comes back without another startCapture: muting keeps the capture going.
    EXPECT_TRUE(sound_server::pumpUntil([&] { return frames.count() > framesAtMute; }));
}

TEST(RawAudioCapture, TheDumpGetsWhatTheCallHearsFromStartToStop)
{
    struct Seen {
        QStringList starts;
        QByteArray appended;
        QList<QList<int>> finishes;
    } seen;
    // The hooks refer to the local record above and are shared by the process, so they must be
    // taken out before this test returns.
    MicrophoneDump::install({
        .start =
            [&](bool on, const QString& label, const QString& prefix) {
                // Joins the switch as 0 or 1, the label and the file prefix with nothing in
                // between, which is the form the expected text below has.
                seen.starts << QString::number(on) + label + prefix;
            },
        .append = [&](const QByteArray& chunk) { seen.appended += chunk; },
        .finish = [&](int rate, int channels,
                      int bits) { seen.finishes << QList{rate, channels, bits}; },
    });
    TestDevices devices;
    {
        // The capture lives in an inner block so that its destruction comes before the last check:
        // going away after a stop must not finish the dump a second time.
        RawAudioCapture capture(nullptr, &devices);
        QSignalSpy frames(&capture, &RawAudioCapture::rawDataReceived);
        ASSERT_TRUE(capture.startCapture());
        // Without a remote configuration the switch is off; the recorder honours it.
        EXPECT_EQ(seen.starts, QStringList{QStringLiteral("0原始 PCMraw_")});
        ASSERT_TRUE(sound_server::pumpUntil([&] { return frames.count() >= 5; }));
        capture.stopCapture();
        // The dump holds byte for byte what the listeners received, not a version from before or
        // after other processing.
        EXPECT_EQ(seen.appended, joined(frames));
        // 16000 Hz, one channel, 16 bits.
        EXPECT_EQ(seen.finishes, (QList<QList<int>>{{16000, 1, 16}}));
    }
    // Only a stop ends the dump that every capture of the process shares.
    EXPECT_EQ(seen.finishes.size(), 1);
    // Empty hooks replace those that point into this function's variables.
    MicrophoneDump::install({});
}

TEST(RawAudioCapture, WithoutAMicrophoneNothingOpensAndTheUserIsTold)
{
    TestDevices devices;
    devices.noInput = true;
    RawAudioCapture capture(nullptr, &devices);
    QSignalSpy errors(&capture, &RawAudioCapture::captureError);
    EXPECT_FALSE(capture.startCapture());
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(),
              QStringLiteral("未检测到麦克风设备，请插入耳机或麦克风后重试"));
    EXPECT_FALSE(capture.isCapturing());
}

TEST(RawAudioCapture, AMicrophoneThatCannotOpenTellsTheUserTheCapturesReasonAndLogsTheDevice)
{
    /// The devices as they were listed before the sound server went out of reach.
    class ListedDevices : public DefaultAudioDevices {
    public:
        QAudioDevice defaultInputDevice() const override { return input; }
        QAudioDevice defaultOutputDevice() const override { return output; }
        // Asked once, when the object is made and the server can still be reached; the overrides
        // then hand out these stored devices.
        const QAudioDevice input = QMediaDevices::defaultAudioInput();
        const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    };
    testing_support::LogCapture log;
    ListedDevices devices;
    // A null device would end in the message about a missing microphone, and the failure to open
    // would never be tried.
    ASSERT_FALSE(devices.input.isNull());
    RawAudioCapture capture(nullptr, &devices);
    QSignalSpy errors(&capture, &RawAudioCapture::captureError);
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    // The result is kept rather than asserted here: a failed ASSERT would return before the
    // server's address is put back, and later cases would find no server.
    const bool started = capture.startCapture();
    qputenv("PULSE_SERVER", server);

    EXPECT_FALSE(started);
    EXPECT_FALSE(capture.isCapturing());
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("获取采集设备失败"));
    const QString logged =
        QStringLiteral("Communications 采集启动失败：获取采集设备失败（设备=%1）")
            .arg(devices.input.description());
    EXPECT_EQ(log.count(logged.toStdString()), 1);
}

TEST(RawAudioCapture, ARemovedMicrophoneOrAKilledSoundServerEndsTheCallWithItsMessage)
{
    // The kill has to come second, because the server is not started again here and putting the
    // microphone back needs one that runs.
    for (const bool killServer : {false, true}) {
        SCOPED_TRACE(killServer ? "server killed" : "microphone removed");
        if (killServer) {
            // A fresh server for the second case would need a second desktop; the removed
            // microphone is put back instead.
            sound_server::pactl({QStringLiteral("load-module"),
                                 QStringLiteral("module-remap-source"),
                                 QStringLiteral("master=microphone_feed.monitor"),
                                 QStringLiteral("source_name=microphone")});
            // Loading the source does not ensure that it is the default, and the default is what
            // the capture opens.
            sound_server::pactl(
                {QStringLiteral("set-default-source"), QStringLiteral("microphone")});
        }
        TestDevices devices;
        RawAudioCapture capture(nullptr, &devices);
        QSignalSpy frames(&capture, &RawAudioCapture::rawDataReceived);
        QSignalSpy errors(&capture, &RawAudioCapture::captureError);
        ASSERT_TRUE(capture.startCapture());
        // Frames must flow first, so that the error below is about a running stream breaking off
        // and not about one that failed to open.
        ASSERT_TRUE(sound_server::pumpUntil([&] { return frames.count() >= 3; }));
        if (killServer) {
            const pid_t server = testing_support::soundServerPid();
            // Needed before the kill: a pid of 0 would signal the test's own process group, and -1
            // every process it may signal.
            ASSERT_GT(server, 0);
            ::kill(server, SIGKILL);
        } else {
            ASSERT_TRUE(sound_server::unloadModule(QStringLiteral("source_name=microphone")));
        }
        // One failure may be reported more than once, so the count is only a lower bound and the
        // last message is the one compared.
        ASSERT_TRUE(sound_server::pumpUntil([&] { return errors.count() >= 1; }));
        EXPECT_EQ(errors.last().at(0).toString(),
                  QStringLiteral("麦克风采集已中断，请检查录音设备后重新开始通话"));
        // Stopping after the stream has already broken off must still work and leave the capture
        // idle.
        capture.stopCapture();
        EXPECT_FALSE(capture.isCapturing());
    }
}

TEST(RawAudioCapture, ANewDefaultOutputMovesTheEchoReference)
{
    testing_support::LogCapture log;
    TestDevices devices;
    RawAudioCapture capture(nullptr, &devices);
    ASSERT_TRUE(capture.startCapture());
    // The same output as before: checked, nothing else.
    emit devices.defaultOutputChanged("speakers", "Speakers");
    EXPECT_EQ(log.count("输出设备变化检查[defaultOutputChanged]"), 1);
    // The announced output is the one already in use, so the loopback stream stays as it is.
    EXPECT_EQ(log.count("重新绑定 Loopback 参考端点"), 0);

    sound_server::pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                         QStringLiteral("sink_name=headphones")});
    sound_server::pactl({QStringLiteral("set-default-sink"), QStringLiteral("headphones")});
    // The capture looks up the default output through Qt. Announcing the switch before Qt knows of
    // it would make the capture find the old speakers and keep them.
    ASSERT_TRUE(sound_server::pumpUntil(
        [] { return QMediaDevices::defaultAudioOutput().id() == "headphones"; }));
    emit devices.defaultOutputChanged("headphones", "Headphones");
    EXPECT_EQ(log.count("AEC 参考端点已重新绑定"), 1);
    EXPECT_EQ(log.count("输出设备变化[defaultOutputChanged]，重新绑定 Loopback 参考端点"), 1);
    EXPECT_EQ(log.count("输出设备切换后已重绑 WASAPI Loopback"), 1);
    EXPECT_EQ(log.count("Device format - sampleRate"), 2);
    // The canceller stays active while its reference moves; the call is not restarted.
    EXPECT_TRUE(capture.isWebRtcApmActive());
    capture.stopCapture();
}

TEST(RawAudioCapture, WithTheProgramsDevicesANewDefaultOutputMovesTheEchoReference)
{
    testing_support::LogCapture log;
    // Declared before the capture and therefore destroyed after it.
    QObject program;
    WatchedAudioDevices::install(&program);
    RawAudioCapture capture; // given no devices, as the program's capturers are
    AudioDeviceWatcher* watcher = AudioDeviceWatcher::instance();
    // The watcher knows no default device until its first probes have answered, and those answers
    // need the event loop.
    ASSERT_TRUE(sound_server::pumpUntil([&] {
        return !watcher->isInitialOutputPending() && !watcher->defaultInputId().isEmpty();
    }));
    ASSERT_TRUE(capture.startCapture());
    EXPECT_EQ(log.count("实际播放端点：Speakers（id=speakers）"), 1);

    sound_server::pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                         QStringLiteral("sink_name=headphones")});
    sound_server::pactl({QStringLiteral("set-default-sink"), QStringLiteral("headphones")});
    // Nothing but the watcher tells the capture of the switch.
    ASSERT_TRUE(sound_server::pumpUntil(
        [&] { return log.count("输出设备切换后已重绑 WASAPI Loopback") == 1; }));
    // Exactly one check and one rebind: the several reports a switch can cause must not move the
    // reference again.
    EXPECT_EQ(log.count("输出设备变化检查[defaultOutputChanged]"), 1);
    EXPECT_EQ(log.count("AEC 参考端点已重新绑定"), 1);
    EXPECT_EQ(log.count("输出设备变化[defaultOutputChanged]，重新绑定 Loopback 参考端点"), 1);
    EXPECT_TRUE(capture.isWebRtcApmActive());
    capture.stopCapture();
}

TEST(LoopbackCapture, StartAnswersFalseWhenTheStreamCannotOpenAndTrueOnceWhenItRuns)
{
    testing_support::LogCapture log;
    LoopbackCapture loopback;
    QSignalSpy chunks(&loopback, &LoopbackCapture::dataReady);
    EXPECT_TRUE(loopback.start());
    // Starting while it runs answers true without opening a second stream, as the single log line
    // shows.
    EXPECT_TRUE(loopback.start());
    EXPECT_EQ(log.count("WASAPI Loopback capture started"), 1);
    // The test plays nothing, so chunks have to come for silence too.
    EXPECT_TRUE(sound_server::pumpUntil([&] { return chunks.count() >= 3; }));
    loopback.stop();
    EXPECT_FALSE(loopback.isRunning());
    EXPECT_EQ(log.count("WASAPI Loopback capture stopped"), 1);

    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    // The loopback was stopped first; while running it would answer true without trying to open
    // anything.
    EXPECT_FALSE(loopback.start());
    EXPECT_FALSE(loopback.isRunning());
    qputenv("PULSE_SERVER", server);
}

TEST(WebRtcApmCapture, OnlyWholeFramesAreProcessedAndTheReferenceDrainsInFrames)
{
    testing_support::LogCapture log;
    WebRtcApmCapture apm(testing_support::captureFormat());
    ASSERT_TRUE(apm.start());
    // The program does not link the processing library: the first start loads it from beside it.
    const auto library = platform::loadedLibraryPath("libcapture_dsp.so");
    ASSERT_TRUE(library);
    EXPECT_EQ(library->parent_path(), platform::programFile().parent_path());
    // Stop the live reference; the test feeds its own.
    apm.loopback()->stop();

    // 960 bytes at two channels of four-byte samples are 120 sample frames. Three calls leave 360
    // waiting, and the fourth makes 480, a whole 10 ms at 48000 Hz, which is taken out at once.
    QByteArray stereo(960, '\0');
    for (int i = 0; i < 3; ++i)
        apm.onLoopbackData(stereo, 48000, 2);
    EXPECT_EQ(apm.pendingReferenceSamples(), 360u);
    apm.onLoopbackData(stereo, 48000, 2);
    EXPECT_EQ(apm.pendingReferenceSamples(), 0u);
    apm.onLoopbackData(stereo, 48000, 0);
    EXPECT_EQ(log.count("非法 channels=0"), 1);
    // Rates that give no 10 ms frame, or that the canceller cannot resample, clear what waits.
    for (const int rate : {50, 4000}) {
        // Leaves 120 samples waiting so that the clearing can be seen. At 50 Hz, 10 ms is less
        // than one sample; at 4000 Hz it is 40, yet the rate is refused.
        apm.onLoopbackData(stereo, 48000, 2);
        apm.onLoopbackData(stereo, rate, 2);
        EXPECT_EQ(apm.pendingReferenceSamples(), 0u) << rate;
    }

    // 250 samples are 500 bytes: one whole frame of 160 samples, or 320 bytes, and 90 samples
    // over.
    QByteArray chunk = sound_server::tone(300, 250.0 / 16000, 16000, 0.3);
    // processCapture works in place, so a copy is needed to show that the bytes after the first
    // frame come back unchanged.
    const QByteArray before = chunk;
    apm.processCapture(chunk);
    EXPECT_EQ(chunk.mid(320), before.mid(320));

    // A restart keeps the handle.
    apm.stop();
    ASSERT_TRUE(apm.start());
    EXPECT_EQ(log.count("WebRTC APM 创建成功"), 1);
    // Logged at both starts, although the handle was created only once: the delay is set anew each
    // time.
    EXPECT_EQ(log.count("AEC 初始 stream delay = 100 ms"), 2);
}

TEST(WebRtcApmCapture, AReferenceTheCancellerRefusesKeepsOnlyTheLastSecond)
{
    // A capture format without channels makes the canceller refuse every reference frame.
    QAudioFormat format = testing_support::captureFormat();
    format.setChannelCount(0);
    testing_support::LogCapture log;
    WebRtcApmCapture apm(format);
    ASSERT_TRUE(apm.start());
    apm.loopback()->stop();

    // Three seconds of a 48 kHz stereo mix, 10 ms at a time.
    const QByteArray chunk(480 * 2 * 4, '\0');
    // Follows the peak after every call, since a final count alone would hide a queue that grew
    // past its limit and was cut back later.
    std::size_t most = 0;
    for (int i = 0; i < 300; ++i) {
        apm.onLoopbackData(chunk, 48000, 2);
        most = std::max(most, apm.pendingReferenceSamples());
    }
    EXPECT_GE(log.count("APM ProcessReverseStream 失败"), 1) << "the reference was refused";
    // Each call brings 480 samples and none are used up, so 100 calls reach 48000, one second. The
    // other 200 push out the oldest instead of adding to the queue.
    EXPECT_EQ(most, 48000u);
    EXPECT_EQ(apm.pendingReferenceSamples(), 48000u);
}

TEST(TalkAudioCapture, ATakeOfSpeechIsHandedOverAndAShortOneIsDropped)
{
    testing_support::LogCapture log;
    TestDevices devices;
    TalkAudioCapture talk(nullptr, &devices);
    QSignalSpy levels(&talk, &TalkAudioCapture::amplitudeChanged);
    ASSERT_TRUE(talk.startCapture());
    // The first level shows that the microphone is delivering, so the tone is not played before
    // the take has begun.
    ASSERT_TRUE(sound_server::pumpUntil([&] { return !levels.isEmpty(); }));
    sound_server::Player player(QStringLiteral("microphone_feed"), sound_server::tone(1000, 2.0));
    sound_server::pumpUntil([] { return false; }, 1200);
    const QByteArray take = talk.stopCapture();
    // 6400 bytes are 3200 samples, 0.2 s at 16000 Hz, the shortest take that is handed over.
    EXPECT_GE(take.size(), 6400);
    EXPECT_EQ(take.size() % 2, 0);
    // The peak over the whole take is used because levels from before the tone are quiet.
    double loudest = 0;
    for (const auto& arguments : levels)
        loudest = std::max(loudest, arguments.at(0).toDouble());
    EXPECT_GT(loudest, 0.3);
    EXPECT_EQ(sound_server::strongest(sound_server::int16Samples(take), 16000, {440, 1000, 2000}),
              1000);

    // A take is handed over once; a second stop returns nothing and only logs.
    EXPECT_TRUE(talk.stopCapture().isEmpty());
    EXPECT_EQ(log.count("stopCapture: 当前未在采集，忽略"), 1);

    ASSERT_TRUE(talk.startCapture());
    // A start without a stop in between drops the unfinished take and begins a new one, and still
    // reports success.
    ASSERT_TRUE(talk.startCapture());
    EXPECT_EQ(log.count("startCapture: 上一次采集未收尾，先释放后重新开始"), 1);
    // No events were pumped since the restart, so there is too little sound and the take comes
    // back empty.
    EXPECT_TRUE(talk.stopCapture().isEmpty());
    EXPECT_EQ(log.count("stopCapture: 采集过短"), 1);

    devices.noInput = true;
    QSignalSpy errors(&talk, &TalkAudioCapture::captureError);
    EXPECT_FALSE(talk.startCapture());
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QString::fromUtf8(noMicrophoneText));
}

TEST(TalkAudioCapture, TakesUnderAFifthOfASecondNeverReachRecognition)
{
    // At 16000 samples of two bytes a second, a fifth of a second is 6400 bytes. The limit itself
    // is kept and one byte less is dropped.
    const struct {
        qsizetype bytes;
        bool kept;
    } cases[] = {{0, false}, {6399, false}, {6400, true}, {32000, true}};
    for (const auto& [bytes, kept] : cases)
        EXPECT_EQ(TalkAudioCapture::isLongEnough(bytes), kept) << bytes;
}
