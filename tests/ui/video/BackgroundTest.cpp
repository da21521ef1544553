/*
 * Checks how a background video is loaded, downloaded, cached, looped, paused and given up, and
 * how it is drawn inside a widget. A case gives a controller a source, lets the event loop run
 * through waitUntil, and then compares the signals, the player, the frames that reach a sink, the
 * log and the requests a local server has counted. The default TLS configuration and the video
 * cache are not tied to one case, so the cases that download use file names of their own. Two view
 * cases depend on something Qt settles once a process, so they start this program again for a
 * single case.
 */
#include "Clips.h"
#include "support/LogCapture.h"
#include "support/server/LocalServer.h"
#include "ui/video/BackgroundVideoController.h"
#include "ui/video/VideoBackgroundView.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

using lumiaro::BackgroundVideoController;
using lumiaro::VideoBackgroundView;
using test::waitUntil;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file. Two unreadable
// files would therefore compare equal, so the cases compare with a clip that is known to have
// content.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A controller rendering into a sink, which counts the frames.
struct Background {
    // The order of the members matters. The spies take the controller's address and so come after
    // it, and as members are destroyed in reverse, the spies and the sink are gone before the
    // controller is.
    BackgroundVideoController controller;
    QVideoSink sink;
    int frames = 0;
    QSignalSpy started{&controller, &BackgroundVideoController::playbackStarted};
    QSignalSpy failed{&controller, &BackgroundVideoController::playbackFailed};
    QSignalSpy unavailable{&controller, &BackgroundVideoController::playbackUnavailable};

    Background()
    {
        // An invalid frame adds 0, so a sink that is merely cleared does not count as showing a
        // picture.
        QObject::connect(&sink, &QVideoSink::videoFrameChanged,
                         [this](const QVideoFrame& frame) { frames += frame.isValid(); });
        controller.setVideoOutput(&sink);
    }

    // Dereferences without a check, so the controller must have a player by then; playing() looks
    // for null itself and answers false.
    QMediaPlayer& player() const { return *controller.player(); }
    bool playing() const
    {
        return controller.player()
               && controller.player()->playbackState() == QMediaPlayer::PlayingState;
    }
    // Counts from the moment of the call, so frames shown earlier prove nothing. With 10 frames
    // before, it waits for the 16th; at the countdown's 25 frames a second, those six take about a
    // quarter of a second.
    bool showsFrames()
    {
        const int before = frames;
        return waitUntil([&] { return frames > before + 5; });
    }
};

/// The local file host, trusted the way the program trusts its configured authority.
struct FileHost {
    // Tests declare the host before their Background, so the server outlives the controller that
    // downloads from it.
    test::LocalServer server;

    FileHost()
    {
        // Starts from the present default, so the authorities already known stay. The default is
        // global to the process and is taken up by requests made afterwards, which is why this
        // must be done before a controller is given an address.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromData(contentsOf(server.caFile())));
        QSslConfiguration::setDefaultConfiguration(tls);
    }

    // Scripts the server's behaviour for `name` first and hosts the file second, so the steps are
    // in place before anyone has the address. Without steps the script is left out and the file is
    // simply served. Answers the address as the server reports it.
    QString host(const QString& name, const QJsonArray& steps = {})
    {
        if (!steps.isEmpty())
            server.control("script_file", {{"name", name}, {"steps", steps}});
        return server
            .control("host_file", {{"name", name}, {"source", clips::countdownPath()}})["url"]
            .toString();
    }
    QString hostFrom(const QString& name, const QString& source)
    {
        return server.control("host_file", {{"name", name}, {"source", source}})["url"].toString();
    }
    // The download begins but does not finish until resume() is called with the same name, which
    // lets a case act while it is certain to be pending.
    QString hostStalled(const QString& name)
    {
        return host(name, {QJsonObject{{"stall_after", 1000}}});
    }
    QString hostMissing(const QString& name) { return host(name, {QJsonObject{{"status", 404}}}); }
    void resume(const QString& name) { server.control("resume_file", {{"name", name}}); }
    int requests(const QString& name) { return int(server.record("/files/" + name).size()); }
};

}

// The countdown lasts 3000 ms, so a position above 2500 followed by one below 1000 can only come
// from a new round. Frames are checked again after that, because a position that runs does not
// prove that the picture does.
TEST(BackgroundVideoController, LoopsALocalVideoWithoutSound)
{
    Background background;
    background.controller.setSource(clips::countdownPath());
    ASSERT_TRUE(waitUntil([&] { return background.started.count() > 0; }));
    EXPECT_EQ(background.player().audioOutput(), nullptr);
    EXPECT_EQ(background.player().loops(), QMediaPlayer::Infinite);
    EXPECT_TRUE(background.showsFrames());

    ASSERT_TRUE(waitUntil([&] { return background.player().position() > 2500; }));
    ASSERT_TRUE(waitUntil([&] { return background.player().position() < 1000; }))
        << "the video did not start again";
    EXPECT_TRUE(background.playing());
    EXPECT_TRUE(background.showsFrames());
    EXPECT_EQ(background.failed.count(), 0);
}

// The player needs a URL: the resource path ":/clips/…" has to become "qrc:/clips/…", not a local
// file called ":/clips/…".
TEST(BackgroundVideoController, PlaysAResourcePathUnderQrc)
{
    Background background;
    background.controller.setSource(":/clips/countdown.mp4");
    EXPECT_EQ(background.player().source(), QUrl("qrc:/clips/countdown.mp4"));
    EXPECT_TRUE(background.showsFrames());
}

TEST(BackgroundVideoController, TheSameSourceOnlyResumesAndAnEmptyOneStops)
{
    Background background;
    background.controller.setSource(clips::countdownPath());
    ASSERT_TRUE(waitUntil([&] { return background.playing(); }));
    // Pausing the player directly, past the controller, leaves the controller's source unchanged;
    // setting that source again must start the player rather than be dropped as a repeat.
    background.player().pause();
    background.controller.setSource(clips::countdownPath());
    EXPECT_TRUE(waitUntil([&] { return background.playing(); }));

    const int starts = int(background.started.count());
    background.controller.setSource({});
    EXPECT_TRUE(background.player().source().isEmpty());
    EXPECT_EQ(background.player().playbackState(), QMediaPlayer::StoppedState);
    // Signals could still arrive from the event loop after the stop. The wait gives them time, so
    // the unchanged counts show that clearing the source is neither a start nor a failure.
    test::runEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(background.started.count(), starts);
    EXPECT_EQ(background.failed.count(), 0);
}

TEST(BackgroundVideoController, UnwantedItPausesWhereItStandsEvenWhenADownloadEndsAndWantedResumes)
{
    FileHost files;
    Background background;
    background.controller.setSource(clips::countdownPath());
    // More than half a second is played first, so that a restart from 0 would show as a position
    // below `stood` later on.
    ASSERT_TRUE(waitUntil([&] { return background.player().position() > 500; }));

    background.controller.setActive(false);
    EXPECT_EQ(background.player().playbackState(), QMediaPlayer::PausedState);
    const qint64 stood = background.player().position();
    test::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(background.player().playbackState(), QMediaPlayer::PausedState);
    EXPECT_EQ(background.player().position(), stood);
    // play() alone is enough to resume here, with no setActive(true) before it.
    background.controller.play();
    ASSERT_TRUE(waitUntil([&] { return background.playing(); }));
    EXPECT_GE(background.player().position(), stood) << "started again from the beginning";

    const QString pending = files.hostStalled("paused-download.mp4");
    // The order is the point: the video is wanted when the download starts and unwanted before it
    // ends. holdsVideo() marks the end of the download, and the 300 ms after it give a wrong start
    // time to show itself.
    background.controller.setSource(pending);
    background.controller.setActive(false);
    files.resume("paused-download.mp4");
    ASSERT_TRUE(waitUntil([&] { return background.controller.holdsVideo(); }));
    test::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(background.playing()) << "a download that ended while unwanted played";
    background.controller.setActive(true);
    EXPECT_TRUE(waitUntil([&] { return background.playing(); }));

    // Unwanted the moment a new video begins to load: it stays where it stands once loaded.
    background.controller.setSource(":/clips/countdown.mp4");
    background.controller.setActive(false);
    test::runEventsFor(std::chrono::milliseconds(500));
    EXPECT_FALSE(background.playing()) << "a video that loaded while unwanted played";
    // Position 0 tells a video that never started from one that started and was paused a little
    // later.
    EXPECT_EQ(background.player().position(), 0);
    background.controller.setActive(true);
    EXPECT_TRUE(waitUntil([&] { return background.playing(); }));
}

// Follows one failure through its whole life. The broken file must give one playbackFailed, one
// playbackUnavailable and one log line, and must detach the player from both its source and its
// output. Repeats of the same source stay silent; only a different source ends the fallback.
TEST(BackgroundVideoController, FallsBackOnceAndRetriesOnlyForANewSource)
{
    QTemporaryDir folder;
    const QString broken = clips::brokenFile(folder);
    testing_support::LogCapture log;
    Background background;
    background.controller.setSource(broken);
    ASSERT_TRUE(waitUntil([&] { return background.unavailable.count() > 0; }));
    EXPECT_EQ(background.failed.count(), 1);
    EXPECT_TRUE(background.unavailable.first().first().toString().startsWith("error="));
    EXPECT_TRUE(background.controller.inFallback());
    EXPECT_TRUE(background.player().source().isEmpty());
    EXPECT_EQ(background.player().videoOutput(), nullptr);
    EXPECT_EQ(log.count("video background playback failed: source='"), 1);

    // The same source, another error: nothing more.
    background.controller.setSource(broken);
    background.controller.play();
    // Called directly, as a player without a source would not report a second error by itself. The
    // counts below must stay at 1.
    background.controller.handlePlaybackError(QMediaPlayer::ResourceError, "again");
    EXPECT_TRUE(background.player().source().isEmpty());
    EXPECT_EQ(background.failed.count(), 1);
    EXPECT_EQ(background.unavailable.count(), 1);
    EXPECT_EQ(log.count("video background playback failed"), 1);

    // The fallback took the output away from the player, so it has to be set again before the new
    // source, or showsFrames() would wait in vain.
    background.controller.setVideoOutput(&background.sink);
    background.controller.setSource(clips::countdownPath());
    EXPECT_EQ(log.count("background video fallback reset (source changed)"), 1);
    EXPECT_FALSE(background.controller.inFallback());
    EXPECT_TRUE(background.showsFrames());
}

// The player is given the cached copy as a local file, not the remote address. The copy keeps the
// last part of the address as its name, inside a folder that cacheDirFor() derives from the
// address, and must equal the hosted clip byte for byte.
TEST(BackgroundVideoController, DownloadsARemoteVideoIntoTheCacheAndPlaysIt)
{
    FileHost files;
    Background background;
    const QString address = files.host("dusk.mp4");
    background.controller.setSource(address);
    ASSERT_TRUE(waitUntil([&] { return background.playing(); }));
    const QString cached =
        QDir(BackgroundVideoController::cacheDirFor(QUrl(address))).filePath("dusk.mp4");
    EXPECT_TRUE(BackgroundVideoController::cacheDir().endsWith("/cache/bg_videos"));
    EXPECT_EQ(background.player().source(), QUrl::fromLocalFile(cached));
    EXPECT_EQ(contentsOf(cached), contentsOf(clips::countdownPath()));
    EXPECT_TRUE(background.showsFrames());
}

// The name "bg.mp4" alone cannot be the key of the cache: both addresses end in it. The second
// file holds only a tone, so the case compares the contents of the files and does not wait for
// frames.
TEST(BackgroundVideoController, TwoAddressesThatEndInTheSameNameKeepTheirOwnVideos)
{
    FileHost files;
    const QString tone = clips::tone().toLocalFile();
    const QString first = files.hostFrom("skin_a/bg.mp4", clips::countdownPath());
    const QString second = files.hostFrom("skin_b/bg.mp4", tone);
    Background background;
    const auto playsFile = [&](const QString& address) {
        background.controller.setSource(address);
        // Waiting for any source works because the player has none while a download is pending. If
        // the old source stayed, this would end at once and answer the previous video's file.
        EXPECT_TRUE(waitUntil([&] { return !background.player().source().isEmpty(); }));
        return background.player().source().toLocalFile();
    };

    const QString firstFile = playsFile(first);
    const QString secondFile = playsFile(second);
    EXPECT_NE(firstFile.toStdString(), secondFile.toStdString());
    EXPECT_TRUE(contentsOf(firstFile) == contentsOf(clips::countdownPath()));
    EXPECT_TRUE(contentsOf(secondFile) == contentsOf(tone)) << "the other skin's video stands in";
    // Going back to the first address must find its file again; the counts below, still 1 each,
    // show that it came from the cache.
    EXPECT_EQ(playsFile(first).toStdString(), firstFile.toStdString());
    EXPECT_EQ(files.requests("skin_a/bg.mp4"), 1);
    EXPECT_EQ(files.requests("skin_b/bg.mp4"), 1);
}

// A token in the query must not be part of the cache key, or each new token would download the
// same video once more.
TEST(BackgroundVideoController, AnAddressWhoseTokenChangesFindsTheVideoItDownloadedBefore)
{
    FileHost files;
    const QString address = files.host("skin_e/dawn.mp4");
    QString played;
    for (const char* token : {"?token=first", "?token=second"}) {
        // A new controller for each token, so that only the cache on disk can link the two rounds.
        // The first round sets `played`, and the second must arrive at the same file.
        Background background;
        background.controller.setSource(address + token);
        ASSERT_TRUE(waitUntil([&] { return background.playing(); })) << token;
        if (played.isEmpty())
            played = background.player().source().toLocalFile();
        EXPECT_EQ(background.player().source().toLocalFile().toStdString(), played.toStdString())
            << token;
    }
    EXPECT_EQ(files.requests("skin_e/dawn.mp4"), 1);
}

// A file lying directly in the cache folder is handed to the first address that ends in its name:
// it moves into that address's own folder and is not fetched. The second address finds nothing
// left under the bare name and has to download its own video, here the tone.
TEST(BackgroundVideoController, AVideoCachedUnderItsBareNameServesTheFirstAddressOfThatName)
{
    FileHost files;
    const QString tone = clips::tone().toLocalFile();
    const QString bare = QDir(BackgroundVideoController::cacheDir()).filePath("loop.mp4");
    // QFile::copy neither creates folders nor overwrites a file, so the folder is made first and
    // "loop.mp4" must not be there yet.
    ASSERT_TRUE(QDir().mkpath(BackgroundVideoController::cacheDir()));
    ASSERT_TRUE(QFile::copy(clips::countdownPath(), bare));
    const QString first = files.hostFrom("skin_c/loop.mp4", clips::countdownPath());
    const QString second = files.hostFrom("skin_d/loop.mp4", tone);
    Background background;

    background.controller.setSource(first);
    ASSERT_TRUE(waitUntil([&] { return background.playing(); }));
    EXPECT_EQ(files.requests("skin_c/loop.mp4"), 0) << "the cached video is fetched again";
    EXPECT_FALSE(QFile::exists(bare));
    EXPECT_EQ(background.player().source(),
              QUrl::fromLocalFile(
                  QDir(BackgroundVideoController::cacheDirFor(QUrl(first))).filePath("loop.mp4")));

    background.controller.setSource(second);
    ASSERT_TRUE(waitUntil([&] { return !background.player().source().isEmpty(); }));
    EXPECT_EQ(files.requests("skin_d/loop.mp4"), 1);
    EXPECT_TRUE(contentsOf(background.player().source().toLocalFile()) == contentsOf(tone));
}

TEST(BackgroundVideoController, ADownloadThatCannotPlayIsFetchedAgainByTheNextController)
{
    // The server answered once with something that is no video (a gateway's error page); the
    // program started again once the server was well must not take that answer from its cache.
    FileHost files;
    QTemporaryDir folder;
    const QString address =
        files.server
            .control("host_file",
                     {{"name", "flaky.mp4"}, {"source", clips::brokenFile(folder)}})["url"]
            .toString();
    {
        Background first;
        // As the desktop's wallpaper does, letting the video go as soon as it hears of the failure.
        QObject::connect(&first.controller, &BackgroundVideoController::playbackFailed,
                         &first.controller, [&first] { first.controller.setSource({}); });
        first.controller.setSource(address);
        ASSERT_TRUE(waitUntil([&] { return first.unavailable.count() > 0; }));
    }
    // Hosted under the same name, so `address` stays valid and now leads to the good clip. The
    // first controller is already destroyed, which leaves the cache as the only possible source of
    // the old bytes.
    files.host("flaky.mp4");
    Background next;
    next.controller.setSource(address);
    // Waits for either outcome, so a failure ends the wait at once instead of running into the
    // time limit.
    ASSERT_TRUE(waitUntil([&] { return next.playing() || next.unavailable.count() > 0; }));
    EXPECT_TRUE(next.playing());
    // One request by each controller; a count of 1 would mean that the second took the broken file
    // from the cache.
    EXPECT_EQ(files.requests("flaky.mp4"), 2);
}

TEST(BackgroundVideoController, AVideoThatPlayedKeepsItsDownloadThroughALaterError)
{
    // What loaded and showed frames is the video: an error later in its playback (its output, the
    // device) is no reason to fetch it again.
    FileHost files;
    const QString address = files.host("evening.mp4");
    {
        Background first;
        first.controller.setSource(address);
        ASSERT_TRUE(waitUntil([&] { return first.playing(); }));
        ASSERT_TRUE(first.showsFrames());
        // Emitted by hand, as a good clip gives no error of its own. The video has shown frames by
        // now, which separates this case from the previous one: the fallback still comes, but the
        // file stays. The handler runs within the emit, so the count can be checked without
        // waiting.
        emit first.player().errorOccurred(QMediaPlayer::ResourceError, QStringLiteral("lost"));
        ASSERT_EQ(first.unavailable.count(), 1);
    }
    EXPECT_TRUE(QFile::exists(
        QDir(BackgroundVideoController::cacheDirFor(QUrl(address))).filePath("evening.mp4")));
    Background next;
    next.controller.setSource(address);
    ASSERT_TRUE(waitUntil([&] { return next.playing() || next.unavailable.count() > 0; }));
    EXPECT_TRUE(next.playing());
    EXPECT_EQ(files.requests("evening.mp4"), 1);
}

TEST(BackgroundVideoController, RepeatingAPendingOrFailedDownloadPlaysNothingOld)
{
    FileHost files;
    testing_support::LogCapture log;
    Background background;
    background.controller.setSource(clips::countdownPath());
    ASSERT_TRUE(waitUntil([&] { return background.playing(); }));

    const QString pending = files.hostStalled("pending.mp4");
    background.controller.setSource(pending);
    // Each of these three calls normally resumes a paused video. While the download is pending
    // there is nothing new to play, so none of them may bring back the countdown that ran before.
    background.controller.setSource(pending);
    background.controller.play();
    background.controller.setActive(true);
    test::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(background.playing()) << "the previous video plays in place of the download";
    EXPECT_TRUE(background.player().source().isEmpty());

    files.resume("pending.mp4");
    ASSERT_TRUE(waitUntil([&] { return background.playing(); }));
    EXPECT_TRUE(background.player().source().toLocalFile().endsWith("pending.mp4"));

    const QString missing = files.hostMissing("missing.mp4");
    background.controller.setSource(missing);
    ASSERT_TRUE(waitUntil([&] { return background.failed.count() == 1; }));
    EXPECT_EQ(log.count("BackgroundVideoController download failed: source='"), 1);
    EXPECT_EQ(log.count("' error=4 status=404"), 1);
    // Unlike a pending download, this one has already failed. Setting the same address again must
    // not ask the server a second time, so the count of requests stays at 1.
    background.controller.setSource(missing);
    test::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(background.playing());
    EXPECT_TRUE(background.player().source().isEmpty());
    EXPECT_EQ(files.requests("missing.mp4"), 1);
}

TEST(BackgroundVideoController, AStaleDownloadIsDiscarded)
{
    FileHost files;
    testing_support::LogCapture log;
    Background background;
    const QString slow = files.hostStalled("slow.mp4");
    background.controller.setSource(slow);
    // The source may change only after the request has reached the server; otherwise there might
    // be no download under way that could become stale.
    ASSERT_TRUE(waitUntil([&] { return files.requests("slow.mp4") == 1; }));
    background.controller.setSource(clips::countdownPath());
    ASSERT_TRUE(waitUntil([&] { return background.playing(); }));

    files.resume("slow.mp4");
    // The log line marks the moment when the late download was handled. Checking the player before
    // it would pass without having tested anything.
    ASSERT_TRUE(
        waitUntil([&] { return log.count("BackgroundVideoController download stale") == 1; }));
    EXPECT_EQ(background.player().source(), clips::countdown());
    EXPECT_TRUE(background.playing());
}

// A path that starts with ":/" becomes a qrc URL, text with a scheme is kept as a URL, and
// anything else is a local file, relative paths included.
TEST(BackgroundVideoController, MakesMediaAddressesAndDescribesThePlayer)
{
    const struct {
        QString path;
        QUrl url;
    } cases[] = {
        {":/Lumiaro/resources/bg.mp4", QUrl("qrc:/Lumiaro/resources/bg.mp4")},
        {"/var/videos/bg.mp4", QUrl::fromLocalFile("/var/videos/bg.mp4")},
        {"https://cdn.example/bg.mp4", QUrl("https://cdn.example/bg.mp4")},
        {"file:///var/videos/bg.mp4", QUrl::fromLocalFile("/var/videos/bg.mp4")},
        {"bg videos/dusk.mp4", QUrl::fromLocalFile("bg videos/dusk.mp4")},
    };
    for (const auto& [path, url] : cases)
        EXPECT_EQ(BackgroundVideoController::toMediaUrl(path), url) << path.toStdString();
    // Text before the first colon is read as a scheme, and QUrl lowers its case, so "C:" gives
    // "c".
    EXPECT_EQ(BackgroundVideoController::toMediaUrl("C:/videos/bg.mp4").scheme(), "c");

    EXPECT_EQ(BackgroundVideoController::describePlayerState(nullptr), "player=null");
    QMediaPlayer player;
    player.setSource(clips::countdown());
    const QString state = BackgroundVideoController::describePlayerState(&player);
    EXPECT_TRUE(state.startsWith("actualSource='" + clips::countdown().toString() + "'"));
    // Loading runs in the background, so the media status may differ from run to run and only its
    // presence is checked. The playback state is fixed at 0, stopped, because play() is never
    // called.
    EXPECT_TRUE(state.contains(" mediaStatus=")) << state.toStdString();
    EXPECT_TRUE(state.contains(" playbackState=0 position=0"));
    EXPECT_TRUE(state.contains(QString(" localFile='%1' exists=1 bytes=%2")
                                   .arg(clips::countdownPath())
                                   .arg(QFileInfo(clips::countdownPath()).size())));
}

// Takes the picture from the view's own framebuffer, with its alpha, so that cut corners show as
// transparent pixels and not as the pink of the host behind them.
TEST(VideoBackgroundView, ShowsTheVideoOnTheGpuWithRoundedCorners)
{
    QWidget host;
    host.resize(480, 300);
    host.setStyleSheet("background: #f2609e;");
    auto* view = new VideoBackgroundView(&host);
    view->setGeometry(host.rect());
    QSignalSpy unavailable(view, &VideoBackgroundView::videoBackgroundUnavailable);
    ASSERT_EQ(view->status(), QQuickWidget::Ready);
    ASSERT_NE(view->videoOutput(), nullptr);
    EXPECT_EQ(view->videoOutput()->objectName(), "videoOutput");
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    BackgroundVideoController controller;
    controller.setVideoOutput(view->videoOutput());
    controller.setSource(clips::countdownPath());
    ASSERT_TRUE(waitUntil([&] {
        return controller.player()->playbackState() == QMediaPlayer::PlayingState
               && controller.player()->position() > 500;
    }));
    QImage square;
    EXPECT_TRUE(waitUntil([&] {
        // Grabs again on each try, since the player's position can be ahead of what the scene has
        // drawn. A blank view has one colour, far from the 50 asked for.
        square = view->grabFramebuffer();
        return clips::colourCount(square) > 50;
    }));
    square.save(clips::picturePath("video_background"));
    EXPECT_GT(clips::colourCount(square), 50) << "no frame on the view";
    // Cropped to cover: the 4:3 picture fills the wider view to its edges.
    EXPECT_GT(qAlpha(square.pixel(1, square.height() / 2)), 200);

    view->setRoundedCorners(true, 40);
    QImage rounded;
    EXPECT_TRUE(waitUntil([&] {
        rounded = view->grabFramebuffer();
        // With a radius of 40 the arc's centre is at (40, 40), and pixel (1, 1) lies about 55 away
        // from it, well outside the curve.
        return qAlpha(rounded.pixel(1, 1)) < 30;
    }));
    rounded.save(clips::picturePath("video_background_rounded"));
    EXPECT_LT(qAlpha(rounded.pixel(1, 1)), 30) << "the corner is not cut";
    EXPECT_GT(qAlpha(rounded.pixel(rounded.width() / 2, rounded.height() / 2)), 200);
    EXPECT_GT(clips::colourCount(rounded), 50);
    EXPECT_EQ(unavailable.count(), 0);
}

namespace {

/// Runs the one case `name` of this program in a process of its own and answers its exit code.
int runAlone(const char* name)
{
    QProcess alone;
    alone.setProcessChannelMode(QProcess::ForwardedChannels);
    // Cases whose name begins with DISABLED_ are skipped by a normal run, so the filter alone
    // would not start one.
    alone.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", QStringLiteral("--gtest_filter=%1").arg(name)});
    if (!alone.waitForFinished(90000))
        return -1;
    return alone.exitCode();
}

}

TEST(VideoBackgroundView, ASoftwareRendererIsUnavailableAfterReady)
{
    // The scene graph takes its backend once a process, with its first window; a case before this
    // one may have drawn on the GPU already.
    EXPECT_EQ(runAlone("VideoBackgroundView.DISABLED_ASoftwareRendererChosenFirst"), 0);
}

/// Started by the case above only, in a process that has drawn nothing yet.
TEST(VideoBackgroundView, DISABLED_ASoftwareRendererChosenFirst)
{
    // Must come before the view is created, as the choice has no effect once a window has set up
    // the scene graph.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    VideoBackgroundView view;
    QSignalSpy unavailable(&view, &VideoBackgroundView::videoBackgroundUnavailable);
    ASSERT_EQ(view.status(), QQuickWidget::Ready);
    ASSERT_NE(view.videoOutput(), nullptr);
    view.resize(64, 64);
    view.show();
    // The QML loads under either renderer, so the status is Ready first. The backend is known only
    // once the view is shown and has begun to draw, which is why the signal has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return unavailable.count() > 0; }));
    EXPECT_EQ(unavailable.first().first().toString(), "software backend");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Unknown);
}

TEST(VideoBackgroundView, WithoutTheQuickKitTellsAHostThatConnectsAfterwards)
{
    // The plug-in is loaded once a process: a case before this one may have loaded it.
    EXPECT_EQ(runAlone("VideoBackgroundView.DISABLED_WithoutTheQuickKit"), 0);
}

/// Started by the case above only, in a process that has not looked for the plug-in yet.
TEST(VideoBackgroundView, DISABLED_WithoutTheQuickKit)
{
    // With no library paths Qt cannot find the plug-in; this has to be done before the view looks
    // for it.
    QCoreApplication::setLibraryPaths({});
    testing_support::LogCapture log;
    VideoBackgroundView view;
    // The spies connect after the constructor, which has already met the failure, as the log
    // shows. The signal must therefore be sent later from the event loop, or a host could never
    // hear it.
    QSignalSpy unavailable(&view, &VideoBackgroundView::videoBackgroundUnavailable);
    QSignalSpy ready(&view, &VideoBackgroundView::ready);
    ASSERT_EQ(log.count("the Qt Quick plug-in did not load"), 1);
    EXPECT_EQ(view.status(), QQuickWidget::Null);
    EXPECT_EQ(view.videoOutput(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return unavailable.count() > 0; }));
    EXPECT_EQ(unavailable.first().first().toString(), "qml load error");
    EXPECT_EQ(log.count("VideoBackgroundView qml load failed: qml load error"), 1);
    // One more round of events would bring out a repeated signal or a late ready().
    QCoreApplication::processEvents();
    EXPECT_EQ(unavailable.count(), 1);
    EXPECT_EQ(ready.count(), 0);
}
