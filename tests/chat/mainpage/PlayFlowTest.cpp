/*
 * Checks how PlayFlow, living on a chat page, starts play through the shared PlaySession and
 * follows what that session does. The page's environment tells the flow which page is current,
 * which games run and which session to use. Starts finish through the event loop, so the tests
 * wait for play to run before they read the session's state and origin. The other tests cover play
 * ending with the page, the float window's continuation, the skills popup and the loading overlay.
 */
#include "chat/mainpage/play/PlayFlow.h"
#include "chat/mainpage/play/GameSkillsPopup.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/PlayState.h"
#include "game/detect/GameListManager.h"
#include "game/pbz/PbzModInstaller.h"
#include "ui/dialogs/LoadingWidget.h"
#include "ui/toast/ToastWidget.h"

#include "support/LogCapture.h"
#include "support/audio/AudioOutputStandIn.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace lumiaro;
using lumiaro::buddy::BuddyPlayStatus;

namespace {

/// A page whose game runs, with the first audio probe done.
class PagePlay : public test::SignedIn {
protected:
    PagePlay()
    {
        flow->setEnvironment({
            .isCurrentPage = [this](const QWidget* shown) { return shown == &page; },
            .isGameRunning = [this](const QString& id) { return running.contains(id); },
            .session = &session,
        });
        page.resize(1280, 720);
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
        // No audio probe may be pending, or the starts in these tests would wait behind the
        // loading overlay.
        EXPECT_FALSE(session.audioProbing());
    }
    // Play stops first, while flow and session are still whole. The environment is then cleared
    // because its callbacks refer to this fixture; flow is null when a test has deleted it.
    ~PagePlay() override
    {
        play.StopPlaying();
        setPbzGameLocator({});
        if (flow)
            flow->setEnvironment({});
    }

    BuddyPlayStatus play;
    lumiaro::game::GameListManager games;
    test::AudioOutputStandIn audioOutput;
    PlaySession session{play, games, audioOutput};
    QStringList running{"1", "5"};
    QWidget page;
    // Created with the page as parent, which deletes it unless a test does so first.
    PlayFlow* flow = new PlayFlow(&page);
};

}

TEST_F(PagePlay, StartsAtOnceAndReportsWhoStartedTheGame)
{
    testing_support::LogCapture log;
    const auto started = [&] { return log.count("→ 进入陪玩模式, 强制展示悬浮窗"); };
    // Each start is told with how the game came, once play runs for it, so that the float
    // window finds it playing and starts nothing of its own; one game-in report for each.
    std::vector<int> methods;
    int gameIns = 0;
    play.setPlayReports({[&](const QString&) { ++gameIns; }, {}});
    // The context of the connection below: it is destroyed when the test body ends, which cuts the
    // connection before the locals used in the lambda are gone.
    const QObject heard;
    QObject::connect(&session, &PlaySession::processStarted, &heard,
                     [&](const QString& gameId, int method) {
                         // Asks at the moment of the signal, when the session must already treat a
                         // second start of the same game and method as a repeat.
                         EXPECT_TRUE(session.skipsRepeatedStart(gameId, method));
                         methods.push_back(method);
                     });
    flow->noteLaunchIntent("1");
    flow->requestAutoPlay("1", true);
    EXPECT_TRUE(flow->launchRequested());
    EXPECT_FALSE(flow->loadingActive());
    ASSERT_TRUE(test::waitUntil([&] { return started() == 1; }));
    EXPECT_EQ(session.state(), PlayState::Playing);
    EXPECT_EQ(session.origin(), PlayOrigin::LaunchedByPage);
    EXPECT_TRUE(play.playing());
    EXPECT_FALSE(flow->launchRequested());

    play.StopPlaying();
    // The intent names game 5 while game 1 starts, so this start counts as detected and not as
    // launched by the page: methods are 1, then 3.
    flow->noteLaunchIntent("5");
    flow->requestAutoPlay("1", true);
    ASSERT_TRUE(test::waitUntil([&] { return started() == 2; }));
    EXPECT_EQ(session.origin(), PlayOrigin::DetectedByPage);
    EXPECT_EQ(methods, (std::vector<int>{1, 3}));
    EXPECT_EQ(gameIns, 2);
    EXPECT_EQ(log.count("OnGameProcessStarted 重复调用被跳过: game_id=1, method=1"), 1);
    // Removes the callback that refers to the local counter, since the fixture's destructor still
    // calls StopPlaying after the test body.
    play.setPlayReports({});
}

TEST_F(PagePlay, ItsStartReachesTheOthersAsTheSessionsStateWithWhoAskedForIt)
{
    testing_support::LogCapture log;
    QSignalSpy echoed(&session, &PlaySession::processStarted);
    const struct {
        bool fromPage;
        PlayOrigin origin;
    } cases[] = {
        {true, PlayOrigin::DetectedByPage},
        // The automatic switch turned on in the settings while the game ran.
        {false, PlayOrigin::Settings},
    };
    for (const auto& [fromPage, origin] : cases) {
        SCOPED_TRACE(fromPage);
        flow->requestAutoPlay("1", fromPage);
        // Waits for both: play running and the launch request settled, so the origin read next
        // belongs to a finished start.
        ASSERT_TRUE(test::waitUntil([&] { return play.playing() && !flow->launchRequested(); }));
        EXPECT_EQ(session.state(), PlayState::Playing);
        EXPECT_EQ(session.origin(), origin);
        play.StopPlaying();
        // The next case must begin from Idle, or its request would meet the end of the previous
        // play.
        ASSERT_TRUE(test::waitUntil([&] { return session.state() == PlayState::Idle; }));
    }
    // Only the start the page saw is told as the page's, with the float window's entry.
    EXPECT_EQ(log.count("→ 进入陪玩模式, 强制展示悬浮窗"), 1);
    ASSERT_EQ(echoed.count(), 1);
    EXPECT_EQ(echoed.at(0), (QVariantList{QStringLiteral("1"), 3}));
}

TEST_F(PagePlay, PlayEndsWithThePageAndAPageThatGoesWhileNothingPlaysEndsNothing)
{
    flow->requestAutoPlay("1", true);
    ASSERT_TRUE(test::waitUntil([&] { return play.playing(); }));
    // Deleting the flow during play must itself end it, with WindowClosed as the origin. The
    // pointer is cleared so that the destructor leaves it alone.
    delete flow;
    flow = nullptr;
    EXPECT_FALSE(play.playing());
    EXPECT_EQ(session.state(), PlayState::Idle);
    EXPECT_EQ(session.origin(), PlayOrigin::WindowClosed);

    auto* idle = new PlayFlow(&page);
    idle->setEnvironment({.session = &session});
    testing_support::LogCapture log;
    delete idle;
    EXPECT_EQ(log.count("陪玩已结束"), 0);
}

TEST_F(PagePlay, AGameThatIsNotRunningStartsNothing)
{
    testing_support::LogCapture log;
    // Game 3 isn't in the running list, so the request must be dropped before a launch is noted.
    flow->requestAutoPlay("3", false);
    EXPECT_FALSE(flow->launchRequested());
    EXPECT_FALSE(play.playing());
}

TEST_F(PagePlay, TheFloatWindowsContinuationRunsInPlaceOfTheStart)
{
    int ready = 0;
    int rejected = 0;
    // The callbacks are counted right after the call, so they must run before it returns. Ready
    // takes the place of the start, which is why nothing plays.
    session.beginBuddyPlay("1", [&] { ++ready; }, [&] { ++rejected; });
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(rejected, 0);
    EXPECT_FALSE(play.playing());

    // With no game running, the same call must take the rejected path and leave the ready count at
    // 1.
    running.clear();
    session.beginBuddyPlay("1", [&] { ++ready; }, [&] { ++rejected; });
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(rejected, 1);
}

TEST_F(PagePlay, OffersTheSkillsPluginOncePerLaunchAndPlaysWhenItCloses)
{
    testing_support::LogCapture log;
    QTemporaryDir game;
    // Points the plugin's installer at an empty temporary folder. The path is copied into the
    // lambda, and the fixture's destructor removes the locator.
    setPbzGameLocator([root = game.path()] { return std::optional<PbzGameLocation>({root, ""}); });
    EXPECT_FALSE(flow->maybeShowSkillsGuideOnGameStart("1"));
    ASSERT_TRUE(flow->maybeShowSkillsGuideOnGameStart("5"));
    EXPECT_TRUE(GameSkillsPopup::isOpenIn(&page));
    // Asked again while the popup is open, it still answers true, so the caller keeps holding back
    // the start.
    EXPECT_TRUE(flow->maybeShowSkillsGuideOnGameStart("5"));

    auto* popup = page.findChild<GameSkillsPopup*>();
    ASSERT_NE(popup, nullptr);
    // Closing the popup is what lets the held-back start go on, and play then runs for game 5.
    popup->close();
    ASSERT_TRUE(test::waitUntil([&] { return play.playing(); }));
    EXPECT_EQ(play.currentGameId(), "5");
    play.StopPlaying();
    // The guide is done for this launch, so the answer is now false and the skip is logged.
    EXPECT_FALSE(flow->maybeShowSkillsGuideOnGameStart("5"));
    EXPECT_EQ(log.count("本次启动已完成技能引导，跳过重复弹窗: gameId=5"), 1);
}

TEST_F(PagePlay, LaunchingAnotherGameKeepsTheSkillsGuideOfTheGameThatHadIt)
{
    flow->setSkillsGuideDone(true);
    flow->noteLaunchIntent("1");
    EXPECT_TRUE(flow->skillsGuideDone()) << "only the skills game's own launch, failure or end "
                                            "lets the popup be offered again";
}

TEST_F(PagePlay, ShowsTheSessionsLoadingAndItsToastInItsOwnWindow)
{
    bool probing = true;
    bool missing = false;
    session.setAudioOutput({[&] { return probing; }, [&] { return missing; }});
    // The session's own start, as a game seen to start asks for it: the page only follows.
    session.requestAutoPlay("1", true);
    ASSERT_TRUE(flow->loadingActive());
    // A QPointer turns null when the widget is deleted, which is how the test later sees that the
    // overlay is gone.
    const QPointer<LoadingWidget> overlay = page.findChild<LoadingWidget*>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());

    // Both values change before answer() is called, because the session reads them again when the
    // probe's answer arrives.
    probing = false;
    missing = true;
    audioOutput.answer();
    // The flow stops loading at once, while the overlay widget may be deleted a little later,
    // hence the wait.
    EXPECT_FALSE(flow->loadingActive());
    EXPECT_TRUE(test::waitUntil([&] { return !overlay; }));
    ASSERT_NE(ToastWidget::current(), nullptr);
    EXPECT_EQ(ToastWidget::current()->text(),
              QString::fromUtf8("开启陪玩失败：未发现可用音频输出设备，请稍后再试"));
    EXPECT_FALSE(play.playing());
    ToastWidget::current()->close();
}
