/*
 * Plays real clips through a MediaPlaybackController and checks what reaches its QMediaPlayer, its
 * QAudioOutput and its listeners. Most tests make a call, wait with waitUntil for the player to
 * reach a state, and then compare signal spies with what the controller and player report. What
 * the user wants (playRequested) is checked apart from what the player does (playbackState), since
 * the first changes within the call and the second follows later. Remote clips come from a server
 * started inside the test, and Ready gives the seek tests a clip that is loaded and seekable.
 */
#include "Clips.h"
#include "audio/SoundServer.h"
#include "audio/devices/AudioDeviceWatcher.h"
#include "support/PrivateTempFolder.h"
#include "support/server/Vouching.h"
#include "ui/video/MediaPlaybackController.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using lumiaro::media::MediaPlaybackController;
using test::waitUntil;

namespace {

/// A controller playing the countdown, paused once it is ready to seek.
struct Ready {
    MediaPlaybackController controller;
    // Taken from the controller, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    QMediaPlayer& player = *controller.player();

    explicit Ready(bool pause = true)
    {
        // Fatal ASSERT macros cannot be used in a constructor, so a clip that fails to load is
        // reported here but the test body still runs.
        EXPECT_TRUE(controller.setSource(clips::countdown()));
        // Ready, seekable, of known length and playing are separate conditions that need not come
        // true together. The wait asks for all four, so that a seek made right after construction
        // is not dropped and a pause has something to stop.
        EXPECT_TRUE(waitUntil([&] {
            return controller.isMediaReady() && player.isSeekable() && player.duration() > 0
                   && player.playbackState() == QMediaPlayer::PlayingState;
        }));
        if (pause)
            controller.pause();
    }
};

}

// A refusal has to be complete within the call: setSource returns false, one error with the right
// text is emitted, and the clip already playing goes on untouched.
TEST(MediaPlaybackController, RefusesWhatItCannotPlayAndKeepsTheOldSource)
{
    // Serves two of the cases: the folder itself is a path that exists but is no file, and
    // missing.mp4 is a path inside it that was never created.
    QTemporaryDir folder;
    const struct {
        QUrl url;
        QString message;
    } cases[] = {
        {QUrl(), MediaPlaybackController::tr("视频地址无效。")},
        {QUrl("ftp://127.0.0.1/clip.mp4"),
         MediaPlaybackController::tr("仅支持本地视频文件或 HTTP/HTTPS 视频地址。")},
        {QUrl("data:video/mp4;base64,AAAA"),
         MediaPlaybackController::tr("仅支持本地视频文件或 HTTP/HTTPS 视频地址。")},
        {QUrl::fromLocalFile(folder.path()),
         MediaPlaybackController::tr("视频文件不存在或不可读取。")},
        {QUrl::fromLocalFile(folder.filePath("missing.mp4")),
         MediaPlaybackController::tr("视频文件不存在或不可读取。")},
    };
    // Left playing and shared by all the cases, so a refusal that stopped or replaced the clip
    // would show in its own case and in those after it.
    Ready ready(false);
    for (const auto& [url, message] : cases) {
        // A new spy for each case starts from zero, so the count of one belongs to this refusal
        // alone.
        QSignalSpy errors(&ready.controller, &MediaPlaybackController::errorOccurred);
        EXPECT_FALSE(ready.controller.setSource(url)) << url.toString().toStdString();
        // Fatal, because the next check reads the first entry and the list must not be empty.
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.first().first().toString(), message);
        EXPECT_EQ(ready.player.source(), clips::countdown());
        EXPECT_EQ(ready.player.playbackState(), QMediaPlayer::PlayingState);
    }
}

TEST(MediaPlaybackController, TakesHttpAddressesWhateverTheCaseOfTheScheme)
{
    MediaPlaybackController controller;
    QSignalSpy errors(&controller, &MediaPlaybackController::errorOccurred);
    // For a remote address, true means only that the fetch has begun; how it ends is told later
    // through errorOccurred.
    EXPECT_TRUE(controller.setSource(QUrl("HTTPS://127.0.0.1:9/clip.mp4")));
    EXPECT_TRUE(controller.isFetching());
    EXPECT_TRUE(controller.playRequested());
    // Clearing ends the fetch and takes back the wish to play at once, so the checks below need no
    // wait.
    controller.clearSource();
    EXPECT_FALSE(controller.isFetching());
    EXPECT_TRUE(controller.player()->source().isEmpty());
    EXPECT_FALSE(controller.playRequested());
    QTest::qWait(200); // The refused connection of the fetch that went tells nobody.
    EXPECT_EQ(errors.count(), 0);
}

TEST(MediaPlaybackController, PlaysARemoteVideoOnlyFromAServerThatServicesVouchFor)
{
    test::LocalServer server;
    const QUrl address = clips::hostedCountdown(server);
    MediaPlaybackController controller;
    QMediaPlayer& player = *controller.player();
    QSignalSpy errors(&controller, &MediaPlaybackController::errorOccurred);

    // Vouching has to be set before setSource, as the first attempt must meet a server that
    // nothing vouches for.
    test::vouchFor(server, false);
    EXPECT_TRUE(controller.setSource(address));
    ASSERT_TRUE(waitUntil([&] { return errors.count() > 0; }));
    EXPECT_TRUE(errors.first().first().toString().contains("SSL"))
        << errors.first().first().toString().toStdString();
    EXPECT_FALSE(controller.isFetching());
    EXPECT_TRUE(player.source().isEmpty());
    EXPECT_EQ(player.mediaStatus(), QMediaPlayer::NoMedia);
    // The attempt failed before any request for the file was recorded by the server, so nothing of
    // the clip was handed over.
    EXPECT_TRUE(server.record("/files/countdown.mp4").isEmpty());

    // Paused while on its way, it arrives paused; the address keeps its name in the player.
    test::vouchFor(server, true);
    // Swaps the first five characters, "https", for capitals. QUrl lowers the scheme again, which
    // is why the player's source can equal the original address below.
    EXPECT_TRUE(controller.setSource(QUrl(address.toString().replace(0, 5, "HTTPS"))));
    controller.togglePlayback();
    EXPECT_FALSE(controller.playRequested());
    // The message may read the last error even when this second attempt raised none, because the
    // first attempt has already left one in the spy.
    ASSERT_TRUE(waitUntil([&] { return controller.isMediaReady(); }))
        << errors.last().first().toString().toStdString();
    EXPECT_EQ(player.source(), address);
    EXPECT_NE(player.playbackState(), QMediaPlayer::PlayingState);
    controller.togglePlayback();
    EXPECT_TRUE(waitUntil([&] {
        return player.playbackState() == QMediaPlayer::PlayingState && player.position() > 0;
    }));
    EXPECT_TRUE(player.isSeekable());
    EXPECT_EQ(player.duration(), clips::kCountdownMs);
    // Still the one error of the first attempt: the second, vouched for, added none.
    EXPECT_EQ(errors.count(), 1);
}

TEST(MediaPlaybackController, ARemoteVideoPlaysFromATemporaryFileThatGoesWithItsSource)
{
    test::LocalServer server;
    const QUrl address = clips::hostedCountdown(server);
    QUrl missing = address;
    missing.setPath("/files/missing.mp4");
    QUrl stalled = address;
    stalled.setPath("/files/stalled.mp4");
    // The same clip under a second name, scripted to stall partway, so that its fetch is certain
    // to be unfinished when the test clears it.
    server.control("host_file", {{"name", "stalled.mp4"}, {"source", clips::countdownPath()}});
    server.control("script_file", {{"name", "stalled.mp4"},
                                   {"steps", QJsonArray{QJsonObject{{"stall_after", 1000}}}}});
    // Declared before the controller and so destroyed after it, which keeps the folder in place
    // for as long as the controller may hold a file in it.
    test::PrivateTempFolder temp;
    MediaPlaybackController controller;
    QMediaPlayer& player = *controller.player();
    QSignalSpy errors(&controller, &MediaPlaybackController::errorOccurred);
    // Delivers the waiting deleteLater events by hand and then lists the folder, so the checks
    // after a clear need no timed wait.
    const auto leftBehind = [&] {
        // What was let go goes at the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return temp.files();
    };

    EXPECT_TRUE(controller.setSource(stalled));
    // Clearing before the file exists would prove nothing, so the test first waits for the fetch
    // to create it.
    ASSERT_TRUE(waitUntil([&] { return !temp.files().isEmpty(); }));
    controller.clearSource();
    EXPECT_TRUE(leftBehind().isEmpty()) << "cleared on its way";

    EXPECT_TRUE(controller.setSource(missing));
    ASSERT_TRUE(waitUntil([&] { return errors.count() == 1; }));
    // Listed without the flush: once the failure has been seen, the file has to be gone already.
    EXPECT_TRUE(temp.files().isEmpty()) << "failed";

    EXPECT_TRUE(controller.setSource(address));
    ASSERT_TRUE(waitUntil([&] { return player.playbackState() == QMediaPlayer::PlayingState; }));
    // Exactly one file while the clip plays: its own, with nothing left from the stalled and the
    // missing one.
    EXPECT_EQ(leftBehind().size(), 1);
    controller.clearSource();
    EXPECT_TRUE(leftBehind().isEmpty()) << "cleared after it played";

    EXPECT_TRUE(controller.setSource(address));
    ASSERT_TRUE(waitUntil([&] { return player.playbackState() == QMediaPlayer::PlayingState; }));
    // No clearSource here: taking a local source must by itself let go of the remote clip's file.
    EXPECT_TRUE(controller.setSource(clips::countdown()));
    EXPECT_TRUE(leftBehind().isEmpty()) << "replaced by a local file";
    EXPECT_EQ(errors.count(), 1);
    server.control("resume_file", {{"name", "stalled.mp4"}});
}

TEST(MediaPlaybackController, BoundsTheVolumeAndIgnoresNonNumbers)
{
    // The order matters, since the controller is not reset between cases. 1.5 is cut to 1 and -1
    // to 0, then 0.25 is taken as it is, and NaN and infinity must leave that 0.25 standing.
    // Infinity is thus ignored, not cut to 1 like 1.5.
    const struct {
        float asked;
        float set;
    } cases[] = {
        {1.5f, 1.0f},
        {-1.0f, 0.0f},
        {0.25f, 0.25f},
        {std::numeric_limits<float>::quiet_NaN(), 0.25f},
        {std::numeric_limits<float>::infinity(), 0.25f},
    };
    MediaPlaybackController controller;
    // The volume of a fresh controller, before anything has set it.
    EXPECT_FLOAT_EQ(controller.audioOutput()->volume(), 0.5f);
    for (const auto& [asked, set] : cases) {
        controller.setVolume(asked);
        EXPECT_FLOAT_EQ(controller.audioOutput()->volume(), set) << asked;
    }
    QSignalSpy muted(&controller, &MediaPlaybackController::mutedChanged);
    controller.setMuted(true);
    EXPECT_TRUE(controller.audioOutput()->isMuted());
    EXPECT_EQ(muted.count(), 1);
}

TEST(MediaPlaybackController, ItsSoundMovesToTheDefaultOutputTheUserChooses)
{
    AudioDeviceWatcher* devices = AudioDeviceWatcher::instance();
    // Waits until the first output is settled, so that the change counted below comes from the
    // headset and not from the start of the watcher.
    ASSERT_TRUE(sound_server::pumpUntil([&] { return !devices->isInitialOutputPending(); }));
    lumiaro::media::MediaPlaybackController controller;
    QSignalSpy changes(devices, &AudioDeviceWatcher::defaultOutputChanged);
    sound_server::plugInDefaultOutput(QStringLiteral("headset"));
    // The controller listens to the same watcher; its output is compared only after the change has
    // been announced.
    ASSERT_TRUE(sound_server::pumpUntil([&] { return !changes.isEmpty(); }));
    EXPECT_EQ(controller.audioOutput()->device().id(), QByteArray("headset"));
}

TEST(MediaPlaybackController, ToggleWhileLoadingFollowsTheIntent)
{
    MediaPlaybackController controller;
    ASSERT_TRUE(controller.setSource(clips::countdown()));
    // A precondition for the rest: no event loop has run since setSource, so the toggles below are
    // sure to fall into the loading phase.
    ASSERT_EQ(controller.player()->mediaStatus(), QMediaPlayer::LoadingMedia);
    EXPECT_TRUE(controller.playRequested());

    // The wish to play starts as true and goes to false, true and false again with the three
    // toggles. The last one counts when the media becomes ready, although the player itself was
    // never playing in between.
    controller.togglePlayback();
    EXPECT_FALSE(controller.playRequested());
    controller.togglePlayback();
    EXPECT_TRUE(controller.playRequested());
    controller.togglePlayback();
    ASSERT_TRUE(waitUntil([&] { return controller.isMediaReady(); }));
    // Gives a start that was wrongly left waiting time to show itself; checking right after the
    // media is ready could miss it.
    test::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_NE(controller.player()->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_FALSE(controller.playRequested());
}

TEST(MediaPlaybackController, SeeksARealVideoWithinItsDuration)
{
    Ready ready;
    const qint64 duration = ready.player.duration();
    EXPECT_NEAR(double(duration), double(clips::kCountdownMs), 100);
    QSignalSpy requested(&ready.controller, &MediaPlaybackController::seekRequested);

    // Targets are held between 0 and the duration: -5 becomes 0, and 20000 lies past the end and
    // becomes the duration. 2000 comes last because the position check after the loop looks for
    // it.
    const struct {
        qint64 asked;
        qint64 target;
    } cases[] = {{-5, 0}, {20000, duration}, {2000, 2000}};
    for (const auto& [asked, target] : cases) {
        ready.controller.seek(asked);
        ASSERT_EQ(requested.count(), 1);
        // Taking the entry out empties the spy, so the next case can expect a count of one again.
        EXPECT_EQ(requested.takeFirst().first().toLongLong(), target);
        // Past the throttle, so that the next one goes straight to the player.
        test::runEventsFor(
            std::chrono::milliseconds(MediaPlaybackController::kSeekIntervalMs + 50));
    }
    EXPECT_TRUE(waitUntil([&] { return std::abs(ready.player.position() - 2000) < 100; }));

    ready.controller.play();
    EXPECT_TRUE(waitUntil([&] { return ready.player.position() > 2300; }));
}

// Covers the two states in which a seek has no target: no source at all, and a source still
// loading. Such seeks are dropped, not kept for later, and replay is held to the same rule.
TEST(MediaPlaybackController, SendsNoSeekWithoutSeekableMedia)
{
    MediaPlaybackController controller;
    QSignalSpy requested(&controller, &MediaPlaybackController::seekRequested);
    controller.seek(1000);
    controller.replay();
    controller.setSource(clips::countdown());
    controller.seek(1000); // still loading
    EXPECT_EQ(requested.count(), 0);
}

TEST(MediaPlaybackController, ABurstOfSeeksSendsTheFirstAtOnceAndTheLastWhenTheTimerFires)
{
    // Paused, so the positions recorded come from the seeks. A playing clip would report places of
    // its own and blur the check for 1000.
    Ready ready;
    QList<qint64> positions;
    QObject::connect(&ready.player, &QMediaPlayer::positionChanged,
                     [&](qint64 position) { positions << position; });

    ready.controller.seek(500);
    // The first seek goes straight to the player and leaves nothing waiting; those that follow
    // within the interval are held back.
    EXPECT_FALSE(ready.controller.hasPendingSeek());
    ready.controller.seek(1000);
    ready.controller.seek(1500);
    EXPECT_TRUE(ready.controller.hasPendingSeek());
    // There is one waiting place, not a queue: 1500 has replaced 1000.
    EXPECT_EQ(ready.controller.pendingSeekPosition(), 1500);

    ASSERT_TRUE(waitUntil([&] { return !ready.controller.hasPendingSeek(); }));
    ASSERT_TRUE(waitUntil([&] { return std::abs(ready.player.position() - 1500) < 100; }));
    EXPECT_TRUE(positions.contains(500));
    // 1000 was overwritten before the timer fired, so the player never went there.
    EXPECT_FALSE(positions.contains(1000));
}

TEST(MediaPlaybackController, PlayAtTheEndStartsAgainFromTheStart)
{
    Ready ready(false);
    // Leaves 300 ms to play, so the clip runs into its real end and the player reports EndOfMedia
    // by itself.
    ready.controller.seek(ready.player.duration() - 300);
    ASSERT_TRUE(waitUntil([&] { return ready.player.mediaStatus() == QMediaPlayer::EndOfMedia; }));
    // Reaching the end takes back the wish to play, so the next play() is a new request.
    EXPECT_FALSE(ready.controller.playRequested());

    QSignalSpy requested(&ready.controller, &MediaPlaybackController::seekRequested);
    ready.controller.play();
    // The seek to 0 is sent within play(), so no wait is needed before counting it.
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.first().first().toLongLong(), 0);
    EXPECT_TRUE(ready.controller.playRequested());
    // Above 0 shows that the clip runs, and below 1000 that it runs from the start and not from
    // where it ended.
    EXPECT_TRUE(waitUntil([&] {
        return ready.player.playbackState() == QMediaPlayer::PlayingState
               && ready.player.position() > 0 && ready.player.position() < 1000;
    }));
}

// The slots run inside the call that emits the signal, so the controller can be gone or emptied
// before that call has finished. Each signal is paired with each action, and the call must notice
// the change and stop.
TEST(MediaPlaybackController, SurvivesSlotsThatDeleteItOrLoadAnotherSource)
{
    enum class Signal { Error, Seek, Source };
    enum class Action { Delete, Reload };
    const struct {
        Signal signal;
        Action action;
    } cases[] = {
        {Signal::Error, Action::Delete},  {Signal::Error, Action::Reload},
        {Signal::Seek, Action::Delete},   {Signal::Seek, Action::Reload},
        {Signal::Source, Action::Delete}, {Signal::Source, Action::Reload},
    };
    for (const auto& [signal, action] : cases) {
        // On the heap, because a slot has to be able to delete it in the middle of a call.
        auto* ready = new Ready;
        // Turns null when the controller is destroyed along with its Ready, which is how the code
        // below knows whether it may still use either.
        QPointer<MediaPlaybackController> controller = &ready->controller;
        bool once = false;
        const auto react = [&] {
            // Acts on the first emission only, so that a signal raised by the reaction itself, or
            // by a later call, neither deletes twice nor recurses.
            if (std::exchange(once, true))
                return;
            if (action == Action::Delete)
                delete ready;
            else
                controller->clearSource();
        };
        switch (signal) {
        case Signal::Error:
            QObject::connect(controller, &MediaPlaybackController::errorOccurred, react);
            EXPECT_FALSE(controller->setSource(QUrl("ftp://127.0.0.1/clip.mp4")));
            break;
        case Signal::Seek:
            QObject::connect(controller, &MediaPlaybackController::seekRequested, react);
            // After a deletion replay must not be called; after a clear it is called on a
            // controller that has no source left.
            controller->seek(1000);
            if (controller)
                controller->replay();
            break;
        case Signal::Source:
            QObject::connect(controller, &MediaPlaybackController::sourceChanged, react);
            // The clip can be played, yet the answer is false: by the time setSource returns, the
            // slot has removed the source or the whole controller.
            EXPECT_FALSE(controller->setSource(clips::countdown()));
            break;
        }
        EXPECT_TRUE(once);
        EXPECT_EQ(controller.isNull(), action == Action::Delete);
        if (controller) {
            EXPECT_TRUE(controller->player()->source().isEmpty());
            EXPECT_FALSE(controller->playRequested());
            EXPECT_FALSE(controller->hasPendingSeek());
            // Reached in the Reload cases only; in the Delete cases the slot has already freed it.
            delete ready;
        }
    }
}
