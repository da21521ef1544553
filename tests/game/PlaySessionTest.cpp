/*
 * Drives BuddyPlayStatus through starts, stops and refusals, checking what it tells its listeners,
 * its log, the test server and the vision layer. The fixture puts a recording fake in place of the
 * vision, while energy checks go through the commerce service to the server. A start is answered
 * through a callback after the model's version and bundles have been obtained, so tests wait for
 * the answer and only then read the recorded calls. The order of those calls is part of what is
 * checked. Objects handed to the status as raw pointers or captured references have to be detached
 * before they are destroyed.
 */
#include "commerce/CommerceService.h"
#include "commerce/PlayEnergyQualify.h"
#include "game/BuddyPlayStatus.h"
#include "game/detect/GameListManager.h"
#include "game/session/PlayVision.h"
#include "game/session/RunningGame.h"

#include "support/LogCapture.h"
#include "support/game/FakeGame.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"

#include "proto/e_proxy.pb.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <gmock/gmock.h>

using namespace testing;
using lumiaro::buddy::BuddyPlayStatus;
using lumiaro::buddy::PermissionStatus;
using lumiaro::buddy::PlayVision;
using platform::WindowHandle;

namespace {

constexpr auto kGameWindow = WindowHandle{0x4a00007};

/// Records what the session asks of the vision; the permission is answered as told.
class RecordingVision : public PlayVision {
public:
    // With `answer` set, `done` runs inside this call, so the session goes on before the request
    // returns. With it reset, the callback is parked in `pending` until a test calls it. One slot
    // is kept, so a second request overwrites the first. The QPointer drops the answer if the
    // context has been destroyed by then.
    void requestPermission(const QString&, QObject* context,
                           std::function<void(PermissionStatus)> done) override
    {
        calls.push_back("permission");
        if (answer)
            done(*answer);
        else
            pending = [context = QPointer(context), done](PermissionStatus status) {
                if (context)
                    done(status);
            };
    }
    WindowHandle findGameWindow(int gameId) override
    {
        calls.push_back("find " + std::to_string(gameId));
        return window;
    }
    // Zero is success. Any other `startResult` leaves `running` false, so captureRunning() agrees
    // with the failed start.
    int startCapture(WindowHandle) override
    {
        calls.push_back("capture");
        running = startResult == 0;
        return startResult;
    }
    void stopCapture() override
    {
        calls.push_back("stop capture");
        running = false;
    }
    bool captureRunning() const override { return running; }
    // Keeps the arguments of the latest call in the order common bundle, game bundle, key,
    // version; tests index `detect` by these positions.
    void startDetect(int gameId, const QString& common, const QString& game, const QString& key,
                     const QString& version) override
    {
        calls.push_back("detect " + std::to_string(gameId));
        detect = {common, game, key, version};
    }
    void stopDetect() override { calls.push_back("stop detect"); }
    void resetSpeechVideo() override { calls.push_back("reset clips"); }
    void onSpeechStart(const QString& gameId) override
    {
        calls.push_back("speech " + gameId.toStdString());
    }
    std::vector<lumiaro::buddy::SpeechVideoChunk> takeSpeechVideo() override { return {}; }

    // Reset this to leave the permission question open and answer it later through `pending`.
    std::optional<PermissionStatus> answer = PermissionStatus::Granted;
    std::function<void(PermissionStatus)> pending;
    WindowHandle window = kGameWindow;
    int startResult = 0;
    bool running = false;
    std::vector<std::string> calls;
    QStringList detect;
};

/// Counts the energy checks asked of the commerce service and hands them on.
class CountingEnergyCheck : public lumiaro::buddy::PlayEnergyCheck {
public:
    // Holds a reference, so `next` must outlive this object.
    explicit CountingEnergyCheck(lumiaro::buddy::PlayEnergyCheck& next)
        : m_next(next)
    {
    }
    // Counts the request and not its outcome: a refused or failed check still adds one.
    void checkConsumeQualify(Answer onAnswer, Failure onFailure) override
    {
        ++asked;
        m_next.checkConsumeQualify(std::move(onAnswer), std::move(onFailure));
    }

    int asked = 0;

private:
    lumiaro::buddy::PlayEnergyCheck& m_next;
};

// Member order matters here: `service` is built from `status` and `energy` from `service`.
// Destruction runs the other way, so `energy` and `vision` are gone before `status`, which is why
// the destructor detaches both first.
class PlaySession : public test::SignedIn {
protected:
    PlaySession()
    {
        status.setVision(&vision);
        status.setEnergyCheck(&energy);
    }
    ~PlaySession() override
    {
        // Stopped while the vision is still attached, because ending a play calls stopDetect,
        // stopCapture and resetSpeechVideo on it.
        status.StopPlaying();
        status.setVision(nullptr);
        status.setEnergyCheck(nullptr);
    }

    /// Starts `gameId` and waits for the answer.
    std::optional<bool> start(const QString& gameId)
    {
        // Stays empty if no answer comes, so a comparison with true or false fails on a timeout
        // instead of taking it for a refusal.
        std::optional<bool> outcome;
        status.StartPlaying(nullptr, gameId, [&](bool ok) { outcome = ok; });
        test::waitUntil([&] { return outcome.has_value(); });
        return outcome;
    }

    BuddyPlayStatus status;
    RecordingVision vision;
    CommerceService service{status};
    commerce::PlayEnergyQualify energy{service};
};

}

TEST(ModelVersion, PrefersExperimentsThenTheNewestByNumberElseByText)
{
    using Version = nexo::qz::e_proxy::ModelResourceVersion;
    auto entry = [](const char* version, int status) {
        Version made;
        made.set_version(version);
        made.set_model_status(static_cast<nexo::qz::e_proxy::ModelStatus>(status));
        return made;
    };
    // Status 2 beats status 1 even with a lower version, and status 0 is not picked at all.
    // Numbers compare part by part: 1.10.0 wins over 1.9.0 because 10 > 9, where a text comparison
    // would choose 1.9.0. Versions without numbers fall back to text order.
    const struct {
        std::vector<Version> versions;
        std::string chosen;
    } cases[] = {
        {{entry("1.9.0", 1), entry("1.10.0", 1)}, "1.10.0"},
        {{entry("alpha", 1), entry("beta", 1)}, "beta"},
        {{entry("2.0.0", 1), entry("1.0.0", 2)}, "1.0.0"},
        {{entry("3.0.0", 0)}, ""},
        {{}, ""},
    };
    for (const auto& [versions, chosen] : cases) {
        const auto picked = lumiaro::buddy::selectModelVersion(versions);
        EXPECT_EQ(picked ? picked->version() : "", chosen);
    }
    // With equal status and version the first listed wins; the resource ids are there to tell the
    // two apart.
    Version first = entry("1.0", 1);
    first.set_resource_id("first");
    Version second = entry("1.0", 1);
    second.set_resource_id("second");
    EXPECT_EQ(lumiaro::buddy::selectModelVersion({first, second})->resource_id(), "first");
}

TEST_F(PlaySession, StartsWithTheGamesBundlesAndEndsInOrder)
{
    QSignalSpy playing(&status, &BuddyPlayStatus::playingChanged);
    ASSERT_EQ(start("5"), true);
    EXPECT_TRUE(status.playing());
    EXPECT_EQ(status.currentGameId(), "5");
    // The window must be found before it can be captured, and detection comes last, once the
    // capture is up.
    EXPECT_THAT(vision.calls, ElementsAre("permission", "find 5", "capture", "detect 5"));
    ASSERT_EQ(vision.detect.size(), 4);
    EXPECT_TRUE(QFileInfo(vision.detect[0]).isFile());
    EXPECT_TRUE(QFileInfo(vision.detect[1]).isFile());
    EXPECT_NE(vision.detect[0], vision.detect[1]);
    EXPECT_EQ(vision.detect[2].size(), 64);
    EXPECT_EQ(vision.detect[3], "3.2.0");
    // The check reaches the server after the start was answered, hence the wait.
    const auto energyChecks = server.waitFor("CheckConsumeQualify");
    ASSERT_EQ(energyChecks.size(), 1);
    EXPECT_EQ(energyChecks.front().ext.value("GAME_ID"), "5") << "a call made during the session";
    // Two bundle files were handed over, yet the server saw a single request.
    EXPECT_EQ(server.waitFor("GetDecryInfo").size(), 1);

    const QString id = status.gameSessionId();
    // Cleared so that the next expectation sees the calls of the stop alone.
    vision.calls.clear();
    status.StopPlaying();
    EXPECT_THAT(vision.calls, ElementsAre("stop detect", "stop capture", "reset clips"));
    // Ending the play moves the session id from the current slot to the last one, so it can still
    // be read afterwards.
    EXPECT_EQ(status.lastGameSessionId(), id);
    EXPECT_EQ(status.currentGameId(), "");
    // One change for the start and one for the stop; index 1 is the stop.
    ASSERT_EQ(playing.count(), 2);
    EXPECT_FALSE(playing.at(1).at(0).toBool());
}

TEST_F(PlaySession, ARefusedEnergyCheckShowsItsTipAndEndsThePlay)
{
    server.control("refuse_energy", {{"user", test::kDemoUser}});
    QSignalSpy popup(&status, &BuddyPlayStatus::energyPopupRequested);
    // The start still succeeds: the energy check runs during the session, so a refusal ends a play
    // that has already begun.
    ASSERT_EQ(start("3"), true);
    ASSERT_TRUE(test::waitUntil([&] { return popup.count() == 1; }));
    const auto tip = popup.at(0).at(0).value<nexo::qz::common::ConsumeQualifyContent>();
    EXPECT_FALSE(tip.qualified());
    EXPECT_FALSE(tip.content().empty());
    EXPECT_FALSE(status.playing());
    EXPECT_EQ(status.gameSessionId(), "");
}

TEST_F(PlaySession, KeepsTheRunningGameAndTellsWhy)
{
    testing_support::LogCapture log;
    ASSERT_EQ(start("1"), true);
    const QString id = status.gameSessionId();
    // Both later starts are answered true although neither begins a session. The unchanged session
    // id and the logged reasons show that the first one was kept.
    EXPECT_EQ(start("1"), true);
    EXPECT_EQ(start("4"), true);
    EXPECT_EQ(status.gameSessionId(), id);
    EXPECT_EQ(log.count("game=1 phase=skipped reason=same_game_playing"), 1);
    EXPECT_EQ(log.count("game=4 phase=conflict_keep reason=no_switch keep=1"), 1);
}

TEST_F(PlaySession, TwoStartsWhileTheModelIsFetchedPlayOneGameOnly)
{
    testing_support::LogCapture log;
    // Whoever follows the play learns its game when play begins.
    QStringList announced;
    // Declared after `announced`, so it is destroyed first and cuts the connection. The fixture's
    // destructor stops the play later, and that change would otherwise be written to a list that
    // no longer exists.
    QObject listening;
    QObject::connect(&status, &BuddyPlayStatus::playingChanged, &listening,
                     [&] { announced << status.currentGameId(); });
    std::optional<bool> first;
    std::optional<bool> second;
    // Neither start has been answered when the other is made, so both get past the check for a
    // running game. Which of them wins is left open; the expectations below use whatever game was
    // announced.
    status.StartPlaying(nullptr, "1", [&](bool ok) { first = ok; });
    status.StartPlaying(nullptr, "4", [&](bool ok) { second = ok; });
    ASSERT_TRUE(test::waitUntil([&] { return first.has_value() && second.has_value(); }));
    EXPECT_EQ(first, true);
    EXPECT_EQ(second, true);
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(status.currentGameId(), announced.front()) << "the game changed unannounced";
    EXPECT_EQ(log.count("phase=playing sessionid="), 1);
    // The loser logs the winner as the game it kept: if game 1 was announced, the line ends in
    // keep=1.
    EXPECT_EQ(
        log.count(("phase=conflict_keep reason=no_switch keep=" + announced.front()).toStdString()),
        1);
}

TEST_F(PlaySession, AGrantAfterTheGameEndedStartsNothing)
{
    vision.answer.reset();
    std::optional<bool> outcome;
    status.StartPlaying(nullptr, "4", [&](bool ok) { outcome = ok; });
    ASSERT_TRUE(test::waitUntil([&] { return bool(vision.pending); }));
    std::optional<bool> second;
    // A further start of the same game is answered true while the first one still waits for the
    // user.
    status.StartPlaying(nullptr, "4", [&](bool ok) { second = ok; });
    ASSERT_TRUE(test::waitUntil([&] { return second.has_value(); }));
    EXPECT_EQ(second, true);

    // Created after the launch began, so the one signal it records from the stop is the end of
    // that launch.
    QSignalSpy launching(&status, &BuddyPlayStatus::playLaunchStateChanged);
    status.StopPlaying();
    EXPECT_EQ(outcome, false) << "the end answers the start that waits for the user";
    ASSERT_EQ(launching.count(), 1);
    EXPECT_FALSE(launching.at(0).at(0).toBool());

    // The game starts again while the same question is open: the answer starts that one only.
    const auto askedBefore = std::count(vision.calls.begin(), vision.calls.end(), "permission");
    std::optional<bool> again;
    // Takes the old callback out and empties the slot, so that `pending` can afterwards only hold
    // the question of the new start.
    const auto ended = std::exchange(vision.pending, {});
    status.StartPlaying(nullptr, "4", [&](bool ok) { again = ok; });
    ASSERT_TRUE(test::waitUntil([&] {
        return std::count(vision.calls.begin(), vision.calls.end(), "permission") > askedBefore;
    }));
    // The old grant arrives while a newer start waits. The launch count stays at two: the end of
    // the first launch and the beginning of the second.
    ended(PermissionStatus::Granted);
    EXPECT_FALSE(status.playing()) << "an answer to a start already ended starts nothing";
    EXPECT_EQ(launching.count(), 2) << "nor tells the launch is over again";
    // The rest of the start runs inside this call, so the results are checked without waiting.
    vision.pending(PermissionStatus::Granted);
    EXPECT_EQ(again, true);
    EXPECT_TRUE(status.playing());
    EXPECT_EQ(outcome, false);
}

TEST_F(PlaySession, AnEndWhileTheModelIsFetchedAnswersTheStartAndStartsNothing)
{
    QSignalSpy launching(&status, &BuddyPlayStatus::playLaunchStateChanged);
    QSignalSpy downloaded(&status, &BuddyPlayStatus::resourceDownloadProgress);
    // A list and not an optional, so that a second answer to the same start would show.
    std::vector<bool> answers;
    status.StartPlaying(nullptr, "5", [&](bool ok) { answers.push_back(ok); });
    ASSERT_TRUE(answers.empty()) << "the model's version is asked of the server first";
    status.StopPlaying();
    EXPECT_EQ(answers, std::vector<bool>{false}) << "answered by the end, not by the model";
    // The fetch goes on to its end and answers nobody again.
    ASSERT_TRUE(
        test::waitUntil([&] { return !downloaded.isEmpty() && downloaded.last().at(2).toBool(); }));
    // Lets anything queued by the finished fetch run before checking that nothing came of it.
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(status.playing());
    EXPECT_EQ(status.gameSessionId(), "");
    // The stop came before the launch state had changed, so there is no launch to report as over.
    EXPECT_EQ(launching.count(), 0);
    EXPECT_FALSE(bool(vision.pending));
    EXPECT_THAT(vision.calls, Not(Contains(StartsWith("detect"))));
}

TEST_F(PlaySession, ARefusedPermissionLeavesThePlayIdle)
{
    vision.answer = PermissionStatus::Denied;
    QSignalSpy launching(&status, &BuddyPlayStatus::playLaunchStateChanged);
    EXPECT_EQ(start("1"), false);
    EXPECT_FALSE(status.playing());
    // The launch is reported as begun and then, after the refusal, as over.
    ASSERT_EQ(launching.count(), 2);
    EXPECT_FALSE(launching.at(1).at(0).toBool());
}

TEST_F(PlaySession, BindsTheCaptureToTheGameWindowAndFollowsItsChanges)
{
    vision.window = WindowHandle::none;
    // Without a play there is nothing to capture for, so even a valid window is turned down.
    EXPECT_FALSE(status.ensureCapturer(kGameWindow));
    // A missing window does not fail the start; the play runs without a capture until
    // ensureCapturer is given a window.
    ASSERT_EQ(start("1"), true);
    EXPECT_THAT(vision.calls, Not(Contains("capture")));

    vision.calls.clear();
    // Four requests traced: the first window starts a capture, the same window again does nothing,
    // another window stops the old capture and starts a new one, and none stops it and gives
    // false.
    EXPECT_TRUE(status.ensureCapturer(kGameWindow));
    EXPECT_TRUE(status.ensureCapturer(kGameWindow));
    EXPECT_TRUE(status.ensureCapturer(WindowHandle{0x4a00009}));
    EXPECT_FALSE(status.ensureCapturer(WindowHandle::none));
    EXPECT_THAT(vision.calls, ElementsAre("capture", "stop capture", "capture", "stop capture"));

    // A non-zero result makes ensureCapturer return false and log the name that belongs to the
    // code.
    vision.startResult = 4;
    testing_support::LogCapture log;
    EXPECT_FALSE(status.ensureCapturer(kGameWindow));
    EXPECT_EQ(log.count("WGC 采集器启动失败: CaptureItemFailed"), 1);
}

TEST_F(PlaySession, OnlyAPlayingSessionSendsAClipWithTheSpeech)
{
    // Speech before the play must leave no call behind; the single match below belongs to the
    // second event.
    status.onMsgEventStartSpeaking();
    ASSERT_EQ(start("1"), true);
    status.onMsgEventStartSpeaking();
    EXPECT_THAT(vision.calls, Contains("speech 1").Times(1));
}

TEST(PlaySessionSignedOut, RefusesToStartWithoutAskingForPermission)
{
    // Declared before `status`, so it outlives the object that points to it.
    RecordingVision vision;
    BuddyPlayStatus status;
    status.setVision(&vision);
    std::optional<bool> outcome;
    status.StartPlaying(nullptr, "1", [&](bool ok) { outcome = ok; });
    test::waitUntil([&] { return outcome.has_value(); });
    EXPECT_EQ(outcome, false);
    EXPECT_THAT(vision.calls, IsEmpty());
    status.setVision(nullptr);
}

TEST_F(PlaySession, FetchesTheBundlesOfEachGameAnew)
{
    ASSERT_EQ(start("5"), true);
    const QStringList first = vision.detect;
    status.StopPlaying();
    ASSERT_EQ(start("5"), true);
    EXPECT_EQ(vision.detect, first);
    // The second play of game 5 got the same files, key and version without another request to the
    // server.
    EXPECT_EQ(server.waitFor("GetDecryInfo").size(), 1);
    status.StopPlaying();

    ASSERT_EQ(start("1"), true);
    ASSERT_EQ(vision.detect.size(), 4);
    // Index 1 is the game's own bundle, which differs between games 5 and 1.
    EXPECT_NE(vision.detect[1], first[1]);
    EXPECT_EQ(vision.detect[3], "1.10.0");
    EXPECT_EQ(server.waitFor("GetDecryInfo", 2).size(), 2);
}

TEST_F(PlaySession, ASessionThatReplacesARunningOneRunsNoSecondEnergyCheck)
{
    CountingEnergyCheck counting(energy);
    status.setEnergyCheck(&counting);
    ASSERT_EQ(start("1"), true);
    // Lets the first session's check reach the server before that session is replaced.
    server.waitFor("CheckConsumeQualify");
    const QString first = status.gameSessionId();
    QSignalSpy playing(&status, &BuddyPlayStatus::playingChanged);
    std::optional<bool> outcome;
    // StartPlaying would keep the running game 1 and its session id; this call goes past that
    // check and replaces the session.
    status.DoStartPlaying(nullptr, "1", [&](bool ok) { outcome = ok; });
    ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome, true);
    EXPECT_NE(status.gameSessionId(), first);
    EXPECT_TRUE(status.playing());
    // One session gives way to the other without `playing` turning false in between, so listeners
    // hear nothing.
    EXPECT_EQ(playing.count(), 0);
    EXPECT_EQ(counting.asked, 1);
    status.StopPlaying();
    // `counting` is destroyed at the end of this test, before the fixture, so the status must not
    // go on pointing to it.
    status.setEnergyCheck(&energy);
}

TEST_F(PlaySession, AStartWithoutAGameTakesTheRunningOne)
{
    lumiaro::game::GameListManager games;
    QSignalSpy updated(&games, &lumiaro::game::GameListManager::gameListUpdated);
    games.fetchAndUpdate();
    ASSERT_TRUE(test::waitUntil([&] { return updated.count() == 1; }));
    // The lookups hold `games` by reference and are cleared at the end of the test, before the
    // list is destroyed.
    status.setGameLookup({[&games] { return lumiaro::buddy::findRunningGameId(games); },
                          [&games] { return lumiaro::buddy::firstListedGameId(games); }});
    EXPECT_EQ(lumiaro::buddy::findRunningGameId(games), "");
    EXPECT_EQ(lumiaro::buddy::firstListedGameId(games), games.getAllCardData().first().gameId);

    // Stands in for a running game 3 as long as it lives; before it, the lookup found nothing.
    test::FakeGame cs2({});
    EXPECT_EQ(lumiaro::buddy::findRunningGameId(games), "3");
    EXPECT_EQ(start(""), true);
    EXPECT_EQ(status.currentGameId(), "3");
    status.setGameLookup({});
}
