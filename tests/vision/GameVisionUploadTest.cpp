/*
 * Runs a GameVision on a fake game window against a test server, from the capture through the
 * upload loop to what the server received. The fixture sets up the game rules, the consent and a
 * playing session, and play() then builds the vision and starts the capture before the detection.
 * Results are read from the server's upload list, from its record of UploadData requests and from
 * log lines matched by their exact text. Frames are two seconds apart, so a test that expects
 * silence runs events for longer than that. HeldUpload stops a frame just before it is sent, which
 * lets play or consent end while the frame is on its way.
 */
#include "vision/GameVision.h"

#include "core/config/QvstConfig.h"
#include "core/config/UserConfig.h"
#include "download/remote/TidewireConfig.h"
#include "game/BuddyPlayFileSaveHelper.h"
#include "game/BuddyPlayStatus.h"
#include "vision/capture/WindowCapturer.h"
#include "vision/consent/ScreenRecordPermissionManager.h"
#include "vision/upload/GameVisionWorker.h"
#include "vision/upload/ScreenCaptureUpload.h"

#include "FakeGame.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>

using lumiaro::buddy::BuddyPlayStatus;
using lumiaro::buddy::PermissionStatus;
using lumiaro::vision::GameVision;
using lumiaro::vision::ScreenRecordPermissionManager;

namespace {

// One log line expected below spells this id out as gameId=3, so the two have to change together.
constexpr int kGame = 3;
constexpr auto kPatience = std::chrono::seconds(30);

/// The demo user plays the stand-in game in a room, having consented to its recording.
class GameVisionUpload : public test::SignedIn {
protected:
    // Consent and a playing session are in place before a test builds its vision, so a test about
    // a missing one has to take it away itself.
    GameVisionUpload()
    {
        lumiaro::vision::GameVisionWorker::setFrameInterval(2);
        test::useGameRules({test::FakeGame::rule(kGame)});
        permission.setScreenRecordStatus(PermissionStatus::Granted);
        record.beginSession(QString::number(kGame));
        record.SetPlaying(true);
    }
    ~GameVisionUpload() override
    {
        // The vision goes first, so its loop has ended before the record stops playing and the
        // rules are emptied.
        vision.reset();
        record.StopPlaying();
        test::useGameRules({});
    }

    /// The vision, with its loop started on the game.
    void play(std::chrono::milliseconds uploadDeadline = std::chrono::seconds(30))
    {
        // The deadline is how long an upload waits for its answer. Tests of the timeout pass 3 or
        // 5 seconds, so that it expires well within a test.
        vision =
            std::make_unique<GameVision>(record, permission, capturer, nullptr, uploadDeadline);
        vision->setRoomSource([] { return lumiaro::vision::UploadRoom{"room7", "agent7"}; });
        const platform::WindowHandle window = vision->findGameWindow(kGame);
        ASSERT_EQ(window, game.window());
        ASSERT_EQ(vision->startCapture(window), 0);
        vision->startDetect(kGame, {}, {}, {}, {});
    }

    QJsonArray uploads() { return server.control("vision_uploads").value("uploads").toArray(); }
    // Polls the server until it lists at least count uploads and returns the last list read. When
    // the patience runs out, the shorter list comes back without a failure, so callers assert the
    // size before they index it.
    QJsonArray waitForUploads(int count)
    {
        QJsonArray found;
        test::waitUntil([&] { return (found = uploads()).size() >= count; }, kPatience);
        return found;
    }

    /// The consent that the vision asks.
    ScreenRecordPermissionManager permission;
    /// The play session's record that the vision uploads for.
    BuddyPlayStatus record;
    test::FakeGame game{"Fake Game", 1280, 720};
    /// The game window's capture that the vision reads.
    wgc::WindowCapturer capturer;
    // Declared last and so destroyed first, before the permission, record and capturer that it is
    // built on.
    std::unique_ptr<GameVision> vision;
};

/// Holds each frame's upload, built and about to go, until released, and lets go at the end of
/// its scope.
class HeldUpload {
public:
    HeldUpload()
    {
        // The step owns its share of the flag and of the future, so it stays valid on the worker's
        // thread even if it outlives this object. A shared future lets each frame's upload wait on
        // the same release, and once that is given, later frames pass without stopping.
        lumiaro::vision::GameVisionWorker::setUploadStepForTesting(
            [arrived = m_arrived, held = m_release.get_future().share()] {
                *arrived = true;
                held.wait();
            });
    }
    ~HeldUpload()
    {
        // Releasing comes first, so a worker still waiting in the step is let go even when a
        // failed assertion left the test early.
        release();
        lumiaro::vision::GameVisionWorker::setUploadStepForTesting({});
    }
    /// A frame's upload waits here, or waited.
    bool arrived() const { return *m_arrived; }
    void release()
    {
        // Only the first call sets the promise, because a second set_value would throw. The
        // destructor can therefore release again after a test already has. The flag is a plain
        // bool, so calls from two threads must not overlap.
        if (!std::exchange(m_released, true))
            m_release.set_value();
    }

private:
    std::shared_ptr<std::atomic<bool>> m_arrived = std::make_shared<std::atomic<bool>>(false);
    std::promise<void> m_release;
    bool m_released = false;
};

QImage jpegOf(const QJsonValue& upload)
{
    // Bytes that do not decode give a null image, whose size fails the caller's size check.
    return QImage::fromData(QByteArray::fromBase64(upload["jpeg"].toString().toLatin1()), "JPG");
}

}

TEST_F(GameVisionUpload, UploadsTheLetterboxedGameEveryTwoSecondsWithTheSession)
{
    play();
    const QJsonArray found = waitForUploads(2);
    ASSERT_GE(found.size(), 2);
    const BuddyPlayStatus::Session session = record.session();
    for (const QJsonValue upload : found) {
        EXPECT_EQ(upload["width"].toInt(), 1920);
        EXPECT_EQ(upload["height"].toInt(), 1080);
        EXPECT_EQ(upload["room_id"].toString(), "room7");
        EXPECT_EQ(upload["agent_id"].toString(), "agent7");
        EXPECT_EQ(upload["session_id"].toString(), session.id);
        const QJsonObject ext = upload["ext_info"].toObject();
        // The times travel as decimal strings in milliseconds, hence the conversions on both
        // sides.
        EXPECT_EQ(ext["session_start_time"].toString(), QString::number(session.startTimeMs));
        EXPECT_GE(ext["payload_time"].toString().toLongLong(), session.startTimeMs);
        EXPECT_FALSE(ext.contains("gameRecogResult"));
    }
    const QImage picture = jpegOf(found[1]);
    ASSERT_EQ(picture.size(), QSize(1920, 1080));
    // The 1280x720 window sits unscaled in the middle of the 1920x1080 canvas, with margins of
    // (1920 - 1280) / 2 = 320 and (1080 - 720) / 2 = 180. Pixel (330, 190) is thus 10 inside the
    // window's top left corner, (1590, 190) is 10 short of its right edge at 1600, and (100, 100)
    // lies in the black border. The thresholds leave room for JPEG loss.
    EXPECT_GT(qRed(picture.pixel(330, 190)), 230);
    EXPECT_LT(qGreen(picture.pixel(330, 190)), 30);
    EXPECT_GT(qGreen(picture.pixel(1590, 190)), 230);
    EXPECT_LT(qGray(picture.pixel(100, 100)), 10);
    const qint64 first = found[0]["ext_info"]["payload_time"].toString().toLongLong();
    const qint64 second = found[1]["ext_info"]["payload_time"].toString().toLongLong();
    // The interval is 2000 ms; 100 ms is allowed for timer jitter.
    EXPECT_GE(second - first, 1900);
}

TEST_F(GameVisionUpload, CarriesTheRecognitionOfTheSyntheticFrameOnlyInALoopThatLoadedItsBundles)
{
    game.quit();
    const QString models = QStringLiteral(SIGHTKIT_MODEL_BUNDLES);
    test::FakeGame synthetic("Synthetic", 1920, 1080,
                             QStringLiteral(SIGHTKIT_MODELS) + "/frame.bgra", QSize(1280, 720));
    QFile keyFile(models + "/key.txt");
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    const QString key = QString::fromLatin1(keyFile.readAll().trimmed());
    vision = std::make_unique<GameVision>(record, permission, capturer);
    vision->setRoomSource([] { return lumiaro::vision::UploadRoom{"room7", "agent7"}; });
    ASSERT_EQ(vision->startCapture(synthetic.window()), 0);
    vision->startDetect(kGame, models + "/common.gcm", models + "/cs2.gcm", key, "2.0");
    const QJsonArray found = waitForUploads(1);
    ASSERT_GE(found.size(), 1);
    const QString result = found[0]["ext_info"]["gameRecogResult"].toString();
    EXPECT_TRUE(result.contains("\"name\":\"Ana\"")) << result.toStdString();

    // The next loop brings no bundles: the ones still loaded from the last are not used.
    vision->stopDetect();
    // Emptied after the loop has stopped, so that next[0] below is an upload of the second loop
    // and not one left from the first.
    server.control("vision_uploads", {{"clear", true}});
    testing_support::LogCapture log;
    vision->startDetect(kGame, {}, {}, {}, {});
    EXPECT_EQ(log.count("启动截图上传循环 gameId=3 local_recog=0"), 1);
    const QJsonArray next = waitForUploads(1);
    ASSERT_GE(next.size(), 1);
    EXPECT_FALSE(next[0]["ext_info"].toObject().contains("gameRecogResult"));
}

TEST_F(GameVisionUpload, CarriesFreshGameDataAndDropsStaleOrFailedSnapshots)
{
    play();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // This snapshot is already 11 seconds old when handed over. Each snapshot is replaced only
    // after one more upload has arrived, so found[0], found[1] and found[2] belong to the stale,
    // the failed and the fresh one in turn.
    vision->takeGameData({{"sampled_at_s", now - 11}, {"state", "ok"}});
    waitForUploads(1);
    // The sampling time is current here, so only the state can be the reason for leaving it out.
    vision->takeGameData({{"sampled_at_s", now}, {"state", "error"}});
    waitForUploads(2);
    // The clock was read before two uploads were waited for, so a plain now would be some seconds
    // old by this point; the 5 added makes up for that.
    vision->takeGameData({{"sampled_at_s", now + 5}, {"state", "ok"}, {"hp", 80}});
    const QJsonArray found = waitForUploads(3);
    ASSERT_GE(found.size(), 3);
    EXPECT_FALSE(found[0]["ext_info"].toObject().contains("PhantomBladeZero"));
    EXPECT_FALSE(found[1]["ext_info"].toObject().contains("PhantomBladeZero"));
    const QString data = found[2]["ext_info"]["PhantomBladeZero"].toString();
    EXPECT_TRUE(data.contains("\"hp\":80")) << data.toStdString();
}

TEST_F(GameVisionUpload, KeepsOneUploadInFlightUntilItsAnswerOrItsDeadline)
{
    server.fault("UploadData", {.times = 0, .hold = true});
    play(std::chrono::seconds(5));
    server.waitFor("UploadData", 1);
    // Three seconds cover the next frame at 2 seconds but end before the 5 second deadline, so a
    // second request here would mean that two uploads were in flight.
    test::runEventsFor(std::chrono::seconds(3));
    EXPECT_EQ(server.record("UploadData").size(), 1);
    testing_support::LogCapture log;
    // The second request can come only once the first has been given up, which is why exactly one
    // timeout is logged by then.
    server.waitFor("UploadData", 2);
    EXPECT_EQ(log.count("AQ链路UploadData 超时未回包，放弃等待"), 1);
    // The fault is removed before the held answers go out, so that requests made from here on are
    // not held again.
    server.clearFaults();
    server.release();
}

TEST_F(GameVisionUpload, AnAnswerThatComesAfterItsDeadlineDoesNotFreeTheUploadAfterIt)
{
    // The first request is held until released by hand, and the second is answered long after its
    // 3 second deadline.
    server.fault("UploadData", {.hold = true});
    server.fault("UploadData", {.delay = std::chrono::minutes(2)});
    testing_support::LogCapture log;
    play(std::chrono::seconds(3));
    server.waitFor("UploadData", 2);
    // The first upload's answer comes while the second still waits for its own.
    server.release("UploadData");
    server.waitFor("UploadData", 3);
    // Had the late first answer ended the second upload's wait, the third request would have gone
    // out with only one timeout logged.
    EXPECT_EQ(log.count("AQ链路UploadData 超时未回包，放弃等待"), 2);
    server.clearFaults();
}

TEST_F(GameVisionUpload, UploadsNothingWithoutConsentAndStopsWhenItIsWithdrawn)
{
    permission.setScreenRecordStatus(PermissionStatus::Denied);
    vision = std::make_unique<GameVision>(record, permission, capturer);
    EXPECT_NE(vision->startCapture(game.window()), 0);
    vision->startDetect(kGame, {}, {}, {}, {});
    EXPECT_FALSE(vision->upload().looping());
    EXPECT_FALSE(vision->captureRunning());

    permission.setScreenRecordStatus(PermissionStatus::Granted);
    // Assigning in play() would build the new vision before destroying the old one, and both would
    // then share the capturer for a moment.
    vision.reset();
    play();
    waitForUploads(1);
    permission.setScreenRecordStatus(PermissionStatus::Denied);
    // No events are run between the withdrawal and these checks, so the stop has to be complete
    // when the setter returns.
    EXPECT_FALSE(vision->captureRunning());
    EXPECT_FALSE(vision->upload().looping());
    server.control("vision_uploads", {{"clear", true}});
    test::runEventsFor(std::chrono::seconds(3));
    EXPECT_EQ(uploads().size(), 0);
}

TEST_F(GameVisionUpload, SkipsUploadsWhileNoRoomIsOpen)
{
    vision = std::make_unique<GameVision>(record, permission, capturer);
    vision->setRoomSource([] { return lumiaro::vision::UploadRoom{}; });
    ASSERT_EQ(vision->startCapture(game.window()), 0);
    testing_support::LogCapture log;
    vision->startDetect(kGame, {}, {}, {}, {});
    EXPECT_TRUE(test::waitUntil(
        [&] { return log.count("uploadImage: roomId 或 agentId 为空，跳过上传") >= 1; },
        kPatience));
    EXPECT_EQ(uploads().size(), 0);
    // The loop goes on although its uploads are skipped, so a second start finds it running and is
    // ignored.
    vision->startDetect(kGame, {}, {}, {}, {});
    EXPECT_EQ(log.count("检测循环已在运行，忽略重复 startDetect"), 1);
}

TEST_F(GameVisionUpload, DropsAFrameWhosePlayEndsWhileItIsOnItsWay)
{
    testing_support::LogCapture log;
    // Made before play(), so that the very first frame already meets the step.
    HeldUpload held;
    play();
    // Play ends once the frame is encoded and its upload built, before it is sent.
    EXPECT_TRUE(test::waitUntil([&] { return held.arrived(); }, kPatience));
    // The record is not given the vision here, so ending play does not stop the loop. The held
    // frame has to be dropped by the check made after its release, and later frames by the check
    // at their start.
    record.StopPlaying();
    held.release();
    EXPECT_TRUE(test::waitUntil([&] { return log.count("gameid is empty") >= 1; }, kPatience));
    // The next frame is turned away at once; by then the held one would have gone up.
    EXPECT_TRUE(
        test::waitUntil([&] { return log.count("当前没有陪玩游戏，跳过检测") >= 1; }, kPatience));
    EXPECT_EQ(log.count("gameid is empty"), 1);
    EXPECT_EQ(server.record("UploadData").size(), 0);
    EXPECT_EQ(uploads().size(), 0);
}

TEST_F(GameVisionUpload, DropsTheFrameOnItsWayWhenPlayEndsOrConsentIsWithdrawn)
{
    const struct {
        const char* stop;
        std::function<void()> act;
    } cases[] = {
        {"play ends", [this] { record.StopPlaying(); }},
        {"consent withdrawn",
         [this] { permission.setScreenRecordStatus(PermissionStatus::Denied); }},
    };
    for (const auto& [stop, act] : cases) {
        SCOPED_TRACE(stop);
        server.control("vision_uploads", {{"clear", true}});
        server.clearRecord();
        // The case before took away either play or consent, so both are set up anew for each case.
        permission.setScreenRecordStatus(PermissionStatus::Granted);
        record.beginSession(QString::number(kGame));
        record.SetPlaying(true);
        testing_support::LogCapture log;
        {
            HeldUpload held;
            play();
            // This link lets the record stop the vision when play ends.
            record.setVision(vision.get());
            ASSERT_TRUE(test::waitUntil([&] { return held.arrived(); }, kPatience));
            // The stop waits for the worker, which lets the frame go only once the stop began.
            std::thread releaser([&held, upload = &vision->upload()] {
                // act() blocks this thread until the worker is done, while the worker waits in the
                // held step, so the release has to come from another thread. It waits for
                // looping() to turn false, which shows that the stop has begun.
                while (upload->looping())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                held.release();
            });
            act();
            releaser.join();
        }
        EXPECT_FALSE(vision->upload().looping());
        EXPECT_TRUE(test::waitUntil(
            [&] {
                // A request that got through ends the wait as well, so a failure shows at once and
                // not after the whole patience.
                return log.count("检测已停止，丢弃待上传帧") >= 1
                       || !server.record("UploadData").isEmpty();
            },
            kPatience));
        test::runEventsFor(std::chrono::seconds(1));
        EXPECT_EQ(server.record("UploadData").size(), 0);
        EXPECT_EQ(uploads().size(), 0);
        // The record holds a plain pointer, so it has to let go before the vision is destroyed.
        record.setVision(nullptr);
        vision.reset();
    }
}

TEST_F(GameVisionUpload, KeepsEachUploadedFrameInThePlayFolderWhenTheRemoteSwitchAsks)
{
    namespace saver = lumiaro::buddy::BuddyPlayFileSaveHelper;
    QTemporaryDir folder;
    {
        // The state is shared with the saver's threads, hence the lock. The begin time is the zero
        // point of the file names checked below.
        saver::SessionState& state = saver::sessionState();
        std::lock_guard lock(state.mutex);
        state.folder = folder.path();
        state.beginTimeMs = record.session().startTimeMs;
    }
    server.control(
        "set_remote_config",
        {{"key", "voice-call"}, {"value", QJsonObject{{"saveAQPayload", true}}}, {"switch", 1}});
    TidewireConfig::instance().initialize("device", "0.1.8.513");
    // The switch has to have arrived before play starts, or the first frame could go up without
    // being kept.
    ASSERT_TRUE(test::waitUntil([] { return !remoteConfigJson("voice-call").isEmpty(); }));

    play();
    const QJsonArray found = waitForUploads(1);
    ASSERT_GE(found.size(), 1);
    // Without a vision no further saves are queued, so waiting for the pool then leaves every file
    // fully written.
    vision.reset();
    saver::threadPool().waitForDone();
    const QStringList kept = QDir(folder.path()).entryList({"*_AQ*.jpg"}, QDir::Files);
    ASSERT_GE(kept.size(), 1);
    // A file is named by its frame's milliseconds since the session began: a start at 1000000 and
    // a payload time of 1002000 give 2000_AQ.jpg.
    const qint64 offset =
        found[0]["ext_info"]["payload_time"].toString().toLongLong() - record.session().startTimeMs;
    EXPECT_TRUE(kept.contains(QString::number(offset) + "_AQ.jpg")) << kept.join(",").toStdString();
    QFile first(folder.filePath(QString::number(offset) + "_AQ.jpg"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    // The kept file holds the very bytes that were uploaded, not a second encoding of the picture.
    EXPECT_EQ(first.readAll(), QByteArray::fromBase64(found[0]["jpeg"].toString().toLatin1()));
    {
        saver::SessionState& state = saver::sessionState();
        std::lock_guard lock(state.mutex);
        // The temporary folder is deleted when the test ends, so the shared state must not go on
        // naming it.
        state.folder.clear();
    }
}
