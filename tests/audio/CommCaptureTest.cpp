/*
 * Runs the communications capture against a test sound server whose default devices are
 * "microphone" and "speakers". The tests cover a consumer that falls behind, unknown or vanished
 * devices, and the echo metrics. Much of what they check shows up in the log alone, so they count
 * log lines by their Chinese text; changing the wording of such a message breaks them.
 */
#include "../support/LogCapture.h"
#include "SoundServer.h"

#include "audio/capture/WasapiCommCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

TEST(WasapiCommCapture, AConsumerThatFallsBehindGetsTheNewestFiveSecondsInWholeBlocks)
{
    testing_support::LogCapture log;
    WasapiCommCapture capture;
    QSignalSpy data(&capture, &WasapiCommCapture::dataReady);
    ASSERT_TRUE(capture.start({}, {}));
    // Starting a capture that already runs succeeds and leaves it running.
    EXPECT_TRUE(capture.start({}, {}));
    const AecEndpointStatus status = capture.aecStatus();
    EXPECT_EQ(status.captureId, QStringLiteral("microphone"));
    EXPECT_EQ(status.referenceId, QStringLiteral("speakers"));
    EXPECT_FALSE(status.usable());

    // The GUI thread does not look until more than five seconds have come and the oldest go.
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Sleeps without running the event loop, so nothing is delivered on this thread and the
    // captured audio piles up. The time limit keeps a silent device from hanging the test.
    while (log.count("开始丢弃最旧的数据") == 0 && std::chrono::steady_clock::now() < patience)
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // Looked at again.
    // Called directly instead of through the event loop, so the whole backlog comes in one signal.
    capture.deliverPending();
    ASSERT_EQ(data.count(), 1);
    const QByteArray delivered = data.at(0).at(0).toByteArray();
    // Five seconds are 160000 bytes, at 32000 bytes a second, and a block of 10 ms is 320 bytes.
    // The backlog may be fewer than ten blocks short of full, but must not exceed the limit or end
    // inside a block.
    EXPECT_LE(delivered.size(), 160000);
    EXPECT_GT(delivered.size(), 160000 - 320 * 10);
    EXPECT_EQ(delivered.size() % 320, 0);
    // The warning marks the start of the dropping; it is not repeated for each block dropped.
    EXPECT_EQ(log.count("开始丢弃最旧的数据"), 1);
    capture.stop();
    EXPECT_EQ(log.count("Communications 采集结束"), 1);
}

TEST(WasapiCommCapture, AnUnknownReferenceFallsBackToTheDefaultOutputAndABrokenStreamRebindsNothing)
{
    testing_support::LogCapture log;
    WasapiCommCapture capture;
    QSignalSpy failures(&capture, &WasapiCommCapture::failed);
    ASSERT_TRUE(
        capture.start(QStringLiteral("no_such_microphone"), QStringLiteral("no_such_output")));
    // One fallback for the unknown microphone and one for the unknown output.
    EXPECT_EQ(log.count("回退系统默认设备"), 2);
    EXPECT_EQ(capture.aecStatus().captureId, QStringLiteral("microphone"));
    EXPECT_EQ(capture.aecStatus().referenceId, QStringLiteral("speakers"));

    sound_server::pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                         QStringLiteral("sink_name=headphones")});
    // False does not mean that the request was ignored: the status already names the new reference
    // and the log records the binding.
    EXPECT_FALSE(capture.rebindAecReference(QStringLiteral("headphones")));
    EXPECT_EQ(capture.aecStatus().referenceId, QStringLiteral("headphones"));
    EXPECT_EQ(log.count("AEC 参考端点已重新绑定"), 1);

    // Takes the microphone away under the running capture. The failure is reported through a
    // signal, so the event loop has to be pumped until it arrives.
    ASSERT_TRUE(sound_server::unloadModule(QStringLiteral("source_name=microphone")));
    ASSERT_TRUE(sound_server::pumpUntil([&] { return failures.count() == 1; }));
    EXPECT_TRUE(failures.at(0).at(0).toString().startsWith(u"麦克风采集中断"));
    // After the break there is no stream to bind a reference to, and a new start fails too because
    // the microphone is gone. The start leaves its reason in lastError().
    EXPECT_FALSE(capture.rebindAecReference(QString()));
    EXPECT_FALSE(capture.start({}, {}));
    EXPECT_EQ(capture.lastError(), QStringLiteral("获取采集设备失败"));
}

TEST(WasapiCommCapture, EchoMetricsCountPlaybackOnlyWhileTheReferenceOutputPlays)
{
    testing_support::LogCapture log;
    WasapiCommCapture capture;
    ASSERT_TRUE(capture.start({}, {}));
    // The metrics are logged with one wording while the reference output is silent and another
    // while it plays, so counting both tells which kind has been measured so far.
    const auto quietSeconds = [&] { return log.count("ERLE=N/A(无播放)"); };
    const auto playbackSeconds = [&] { return log.count("mic_ERLE="); };
    ASSERT_TRUE(sound_server::pumpUntil([&] { return quietSeconds() >= 1; }));
    // Has to be checked before the player below starts, or playback could already have been
    // counted.
    EXPECT_EQ(playbackSeconds(), 0) << "nothing plays on the reference output yet";

    const sound_server::Player player(QStringLiteral("speakers"), sound_server::tone(700, 4.0));
    ASSERT_TRUE(sound_server::pumpUntil([&] { return playbackSeconds() >= 1; }));
    capture.stop();
    const std::vector<std::string> lines = log.lines();
    const auto summary = std::ranges::find_if(lines, [](const std::string& line) {
        return line.find("Communications 采集结束") != std::string::npos;
    });
    ASSERT_NE(summary, lines.end());
    // The summary must not show zero playback frames: the seconds with the tone have to reach the
    // totals as well as the periodic lines.
    EXPECT_EQ(summary->find("播放期残余rms=0.0000(帧=0,"), std::string::npos) << *summary;
}
