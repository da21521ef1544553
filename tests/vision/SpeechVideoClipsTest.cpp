#include "vision/clips/SpeechVideoWindowController.h"

#include "vision/GameVision.h"
#include "vision/capture/WindowCapturer.h"

#include "FakeGame.h"
#include "support/BetweenTests.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <utility>

using lumiaro::video::PendingVideoFrame;
using lumiaro::video::SpeechVideoWindowController;
using wgc::WindowCapturer;

namespace {

constexpr int kGame = 3;
constexpr auto kPatience = std::chrono::seconds(30);

const test::BetweenTests captureLog{[] { lumiaro::vision::installCaptureLogSink(); }};

/// "codec,profile,width,height" of a raw H.264 stream, as the video tool reads it.
QString probe(const QByteArray& stream)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("clip.h264");
    QFile file(path);
    // A short write counts as a failure too: the empty result then fails the caller's comparison,
    // and no truncated stream is probed.
    if (!file.open(QIODevice::WriteOnly) || file.write(stream) != stream.size())
        return {};
    // Closing flushes what QFile still buffers, so it has to happen before the tool opens the file
    // by its path.
    file.close();
    QProcess tool;
    // A raw stream has no container that states its length, so -count_frames has the tool decode
    // it, and the last field of the answer is the number of frames it got, as the 3 in
    // "h264,Constrained Baseline,1280,720,3".
    tool.start("ffprobe", {"-v", "error", "-f", "h264", "-count_frames", "-select_streams", "v:0",
                           "-show_entries", "stream=codec_name,profile,width,height,nb_read_frames",
                           "-of", "csv=p=0", path});
    tool.waitForFinished(30'000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

/// The stand-in game, captured until the ring holds `frames`.
/// Holds every clip's encoding at its start until released, and lets go at the end of its scope.
class HeldEncoding {
public:
    HeldEncoding()
    {
        // The future is shared so that the step can be copied and more than one clip can wait on
        // it. Once the promise is kept, wait() returns at once, so later clips are not held.
        SpeechVideoWindowController::setEncodeStepForTesting(
            [held = m_release.get_future().share()] { held.wait(); });
    }
    ~HeldEncoding()
    {
        // A case that ends early on a failed assertion still has a clip waiting, so the release
        // comes first and only then is the step taken away.
        release();
        SpeechVideoWindowController::setEncodeStepForTesting({});
    }
    void release()
    {
        // A promise throws if its value is set twice, and the destructor calls this again after a
        // case has released by hand.
        if (!std::exchange(m_released, true))
            m_release.set_value();
    }

private:
    std::promise<void> m_release;
    bool m_released = false;
};

class SpeechVideoClips : public testing::Test {
protected:
    void capture(std::size_t frames)
    {
        // The rules are installed here and not in the constructor, so a case can change `rule`
        // first. A change made after capture() would not reach them.
        test::useGameRules({rule});
        ASSERT_EQ(capturer.start(game.window()), wgc::CaptureError::Ok);
        // No more frames than asked for come back, so the equality also holds once the ring has
        // more of them.
        ASSERT_TRUE(test::waitUntil([&] { return capturer.recentFrames(frames).size() == frames; },
                                    kPatience));
    }
    // The rules outlive the fixture, so they are emptied for the case that runs next.
    ~SpeechVideoClips() override { test::useGameRules({}); }

    /// What the speech notice carries: the ring's newest frames, shared.
    SpeechVideoWindowController::Frames newest() const
    {
        return capturer.newestFrames(SpeechVideoWindowController::kFramesPerClip);
    }

    lumiaro::vision::GameWindowRule rule = test::FakeGame::rule(kGame);
    test::FakeGame game{"Fake Game", 1280, 720};
    SpeechVideoWindowController clips;
    // Goes first, so that the capture ends while the game's window still lives.
    WindowCapturer capturer;
};

}

TEST_F(SpeechVideoClips, EncodesTheNewestThreeFramesBetweenBeginAndEnd)
{
    capture(3);
    testing_support::LogCapture log;
    // The video thread waits at the clip's start until the second notice is in, however slowly
    // this thread gets there.
    HeldEncoding held;
    clips.onSpeechStart(QString::number(kGame), newest());
    // The second notice comes a clock tick later; the clip it is ignored for still carries its
    // time, the start of the speech whose audio is sent next.
    const qint64 afterFirst = QDateTime::currentMSecsSinceEpoch();
    // Spins until the millisecond clock has moved past afterFirst. If both notices fell in the
    // same millisecond, the check of speechStartMs below could not tell which of them set it.
    while (QDateTime::currentMSecsSinceEpoch() <= afterFirst) {}
    clips.onSpeechStart(QString::number(kGame), newest());
    held.release();
    ASSERT_TRUE(test::waitUntil([&] { return !clips.pendingFrames().isEmpty(); }, kPatience));
    EXPECT_EQ(log.count("上一轮前窗口编码尚未结束，忽略本次说话开始"), 1);
    // Leaves time for entries of a second clip to turn up, so that the count below also proves the
    // ignored notice produced none.
    test::runEventsFor(std::chrono::milliseconds(200));

    const QVector<PendingVideoFrame> entries = clips.takePendingFrames();
    // Three frames and the closing marker: 3 + 1 = 4.
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].event, PendingVideoFrame::Begin);
    EXPECT_TRUE(entries[0].keyFrame);
    EXPECT_EQ(entries[1].event, PendingVideoFrame::None);
    // The picture travels with the newest frame, not with the first. It has the size of the
    // 1920x1080 canvas, while the stream keeps the 1280x720 of the window.
    EXPECT_TRUE(entries[0].jpeg.isEmpty());
    EXPECT_FALSE(entries[2].jpeg.isEmpty());
    EXPECT_EQ(QImage::fromData(entries[2].jpeg, "JPG").size(), QSize(1920, 1080));
    const PendingVideoFrame& end = entries[3];
    EXPECT_EQ(end.event, PendingVideoFrame::End);
    // The marker carries no bytes, so the loop below can append its h264 like the others without
    // changing the stream.
    EXPECT_TRUE(end.h264.isEmpty());
    EXPECT_EQ(end.wallTimeMs, 0);
    QByteArray stream;
    for (const PendingVideoFrame& entry : entries) {
        EXPECT_GT(entry.speechStartMs, afterFirst);
        EXPECT_EQ(entry.speechStartMs, entries[0].speechStartMs);
        stream += entry.h264;
    }
    EXPECT_LT(entries[0].wallTimeMs, entries[2].wallTimeMs);
    // The entries are pieces of one stream that starts at the key frame, so they are joined in
    // order before being probed.
    EXPECT_EQ(probe(stream), "h264,Constrained Baseline,1280,720,3");
    EXPECT_EQ(log.count("pre=3/3 frames"), 1);
}

TEST_F(SpeechVideoClips, EncodesAtTheGamesOwnTargetFromTheGameList)
{
    // Has to come before capture(), which is what passes the rule on.
    rule.targetWidth = 640;
    rule.targetHeight = 360;
    rule.targetFps = 2;
    capture(1);
    testing_support::LogCapture log;
    clips.onSpeechStart(QString::number(kGame), newest());
    ASSERT_TRUE(test::waitUntil([&] { return !clips.pendingFrames().isEmpty(); }, kPatience));
    EXPECT_EQ(log.count("编码器目标 640x360@2fps"), 1);
    const QVector<PendingVideoFrame> entries = clips.takePendingFrames();
    // With one frame in the ring the same entry is both the first and the newest, so it is Begin
    // and carries the picture; the marker makes two.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].event, PendingVideoFrame::Begin);
    EXPECT_FALSE(entries[0].jpeg.isEmpty());
    EXPECT_EQ(probe(entries[0].h264), "h264,Constrained Baseline,640,360,1");
}

TEST_F(SpeechVideoClips, IgnoresSpeechWithoutAGameOrItsWindow)
{
    // A frame is ready in the ring, so a refusal below can't be put down to having nothing to
    // encode.
    capture(1);
    const struct {
        QString gameId;
        std::string line;
    } cases[] = {
        {"", "陪玩游戏 ID 为空，忽略说话开始事件"},
        {"4", "目标窗口最小化中，忽略说话开始事件"},
    };
    for (const auto& [gameId, line] : cases) {
        testing_support::LogCapture log;
        clips.onSpeechStart(gameId, newest());
        // The notice is logged on arrival, before it is refused, so this line appears even for an
        // ignored speech.
        EXPECT_EQ(log.count("MSG_EVENT_START_SPEAKING 收到 T0="), 1);
        EXPECT_EQ(log.count(line), 1) << line;
    }
    test::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(clips.pendingFrames().isEmpty());
}

TEST_F(SpeechVideoClips, AResetDropsTheClipOnItsWay)
{
    capture(3);
    clips.onSpeechStart(QString::number(kGame), newest());
    clips.resetSession();
    // The encoding may already be under way when the reset comes, so its result gets two seconds
    // to show up before the queue is judged empty.
    test::runEventsFor(std::chrono::seconds(2));
    EXPECT_TRUE(clips.pendingFrames().isEmpty());
    // The reset drops the clip but does not shut the controller: the next speech has to give one
    // again.
    clips.onSpeechStart(QString::number(kGame), newest());
    EXPECT_TRUE(test::waitUntil([&] { return !clips.pendingFrames().isEmpty(); }, kPatience));
}
