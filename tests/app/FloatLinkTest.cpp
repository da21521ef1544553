/*
 * Runs the float window's links together with the navigator, the server connection, the play
 * session and the login. The fixture signs in, starts the connection and then links the float
 * window; openRoom() opens a character's room and waits until the coordinator has its page. The
 * cases act through signals, pushes and the play record, and read the outcome from the server's
 * records, the log, the analytics journal or the widgets. Several of them are about order, so
 * helpers note what was on the screen when the ball showed or a room was announced.
 */
#include "app/links/FloatLink.h"
#include "account/AgentInfoManager.h"
#include "app/links/CommerceLink.h"
#include "app/links/OpenNavUrl.h"
#include "app/session/LoginLink.h"
#include "app/session/MainConnectionLink.h"
#include "audio/capture/TalkAudioCapture.h"
#include "audio/volume/CallModeVolumeService.h"
#include "chat/mainpage/BotPanels.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "chat/model/room/RoomVoice.h"
#include "chat/model/voice/ChatVoice.h"
#include "commerce/CommerceService.h"
#include "commerce/views/pay/KassoPayBridge.h"
#include "core/config/UserConfig.h"
#include "float/AnalyticsJournal.h"
#include "float/FloatHotkeyCoordinator.h"
#include "float/FloatWindowCoordinator.h"
#include "float/ball/PopupBallModel.h"
#include "float/ball/VyrPopupBall.h"
#include "float/hotkeys/HotkeyManager.h"
#include "float/notify/DesktopNotification.h"
#include "float/notify/DesktopNotifier.h"
#include "float/tray/TrayController.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"
#include "game/detect/HostGameWatch.h"
#include "game/detect/ProcessConfig.h"
#include "game/detect/ProcessMonitor.h"
#include "login/LoginCoordinator.h"
#include "mailbox/RedDotService.h"
#include "mainwindow/MainWindowManager.h"
#include "net/MainConnection.h"
#include "net/UserSession.h"
#include "pet/skin/DailySkinManager.h"
#include "pet/views/MainPetPanel.h"
#include "pet/views/PetSwitchCard.h"
#include "platform/desktop/SystemNotifications.h"
#include "proto/commerce_proxy.pb.h"
#include "proto/e_common.pb.h"
#include "proto/push_common.pb.h"
#include "settings/sync/SettingsSyncService.h"
#include "support/LogCapture.h"
#include "support/audio/AudioOutputStandIn.h"
#include "support/session/ServerFixture.h"
#include "ui/controls/FloatBallVisibilityToggle.h"
#include "ui/toast/ToastWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace common = nexo::qz::common;
using lumiaro::MainWindowManager;

// An upper limit: a wait ends as soon as its condition holds.
constexpr int kWaitMs = 15000;
const char kAgent[] = "Af1d04e04a3c44a1c390424542794072c";

// Packs a message as the connection's pushes carry it, serialized inside the notification data.
// The bytes do not say what they hold, so `type` must be the one that belongs to `body`.
common::PushMsg wrap(common::EPushMsgType type, const google::protobuf::MessageLite& body)
{
    common::PushMsg push;
    push.set_msg_type(type);
    push.mutable_notification_data()->set_msg_buff(body.SerializeAsString());
    return push;
}

/// What was on the screen at one moment.
struct Sight {
    bool ball = false;
    bool host = false;
    // The host's current page, or null without a host. The cases compare the address and do not
    // follow it.
    QWidget* page = nullptr;
};

/// Notes what is on the screen each time the ball comes to show, with the host window of
/// `windows`.
class BallShows : public QObject {
public:
    explicit BallShows(const MainWindowManager& windows)
        : m_windows(windows)
    {
        // On the application the filter sees the events of all widgets, so it can be in place
        // before the ball is built.
        qApp->installEventFilter(this);
    }
    // Taken out before the members go, so no event arrives at a filter that is partly destroyed.
    ~BallShows() override { qApp->removeEventFilter(this); }

    // One entry for each time a ball shows, oldest first; a case clears it before the step it
    // wants to look at alone.
    std::vector<Sight> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const MainWindowManager& m_windows;
};

/// The ball's part is read from `coordinator`, when given; the host's from `windows`.
Sight sightNow(const MainWindowManager& windows, lumiaro::FloatWindowCoordinator* coordinator)
{
    // Asking for the built ball does not build it, so looking changes nothing. A ball or host that
    // is not there yet counts as not visible.
    const VyrPopupBall* ball = coordinator ? coordinator->builtBall() : nullptr;
    const lumiaro::MainWindow* host = windows.hostWindow();
    return {ball && ball->isVisible(), host && host->isVisible(),
            host ? host->currentPage() : nullptr};
}

bool BallShows::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && qobject_cast<VyrPopupBall*>(watched)) {
        Sight sight = sightNow(m_windows, nullptr);
        // Set by hand: no coordinator was given to read the ball from, and the event itself says
        // that it is showing.
        sight.ball = true;
        seen.push_back(sight);
    }
    // The event goes on to its widget, as this filter merely watches.
    return false;
}

/// The program's float window and its connection, over the room of one character.
class FloatLink : public WithServer {
protected:
    FloatLink()
    {
        lumiaro::linkCommerce(windows, commerce, pay, skins, login);
        signIn();
        // The sign-in is the fixture's and does not go through `login`, so the coordinator's
        // signal is emitted here.
        emit login.sessionEstablished();
        // Given before any room is opened, because the navigator's rooms read the same play
        // record.
        windows.setPlayStatus(play);
        connection = lumiaro::startMainConnection(&owner, windows, redDots, commerce, play, sync,
                                                  notifier, tray);
        // Connected before the float window's own links: what the navigator did before it told.
        QObject::connect(&windows, &MainWindowManager::mainWindowCreated, &owner,
                         [this] { atMount.push_back(sightNow(windows, coordinator)); });
        // The float window gets the fixture's own game watch, so that a case can emit process
        // starts on its monitor.
        coordinator = lumiaro::linkFloatWindow(&owner, windows, session, keys, agents, callVolume,
                                               sync, login, notifier, tray, {.gameWatch = &watch});
    }
    // The windows go first, while the members they use are still there; then the end of the
    // session is announced by hand.
    ~FloatLink() override
    {
        windows.shutdown();
        emit login.sessionCleared();
    }

    void openRoom(const char* agent = kAgent)
    {
        common::ChatRoomInfo room;
        room.set_agent_id(agent);
        // The room id follows from the character, so opening the same character twice names the
        // same room. The case that expects its room to be kept relies on this.
        room.set_chat_room_id(std::string("room-") + agent);
        windows.openChatRoomWindow(room);
        // The character is checked along with the page: when another room is already open, its old
        // page would satisfy a check for null alone.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return coordinator->chatPage()
                       && coordinator->chatPage()->agentId() == QLatin1String(agent);
            },
            kWaitMs));
    }

    /// The case's own, outliving what is linked to it.
    MainWindowManager windows;
    platform::SystemNotifications bubbles;
    DesktopNotifier notifier{bubbles};
    lumiaro::tray::TrayController tray;
    /// The play session's record, which the navigator's rooms read too.
    lumiaro::botskin::DailySkinManager skins;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::game::GameListManager games;
    // The watch refers to `games`, and `session` to `play`, `games` and `audioOutput`, so these
    // come before them and are destroyed after them.
    lumiaro::game::HostGameWatch watch{games};
    test::AudioOutputStandIn audioOutput;
    lumiaro::PlaySession session{play, games, audioOutput};
    RedDotService redDots;
    SettingsSyncService sync;
    AgentInfoManager agents;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::LoginCoordinator login{sync, agents};
    KassoPayBridge pay;
    lumiaro::HotkeyManager keys;
    CommerceService commerce{play};
    // Declared after the objects it is linked to and so destroyed before them; connections that
    // have it as their context end with it.
    QObject owner;
    MainConnection* connection = nullptr;
    lumiaro::FloatWindowCoordinator* coordinator = nullptr;
    /// At each `mainWindowCreated`.
    std::vector<Sight> atMount;
};

TEST_F(FloatLink, AGamesPlayStartsAndEndsWithTheBuddyPlayActionsOfTheRoomOnShow)
{
    openRoom();
    play.beginSession(QStringLiteral("12"));
    // Read while the session runs, so that the report of the end can be compared with it after
    // play has stopped.
    const QString session = play.gameSessionId();
    play.SetPlaying(true);
    const auto started = server.waitFor("ActionReport");
    const auto first = started[0].as<nexo::qz::e_commerce_proxy::ActionReportReq>();
    EXPECT_EQ(first.action(), common::CART_KELVO_START);
    EXPECT_EQ(QString::fromStdString(first.session_id()), session);
    EXPECT_EQ(first.agent_id(), kAgent);

    play.StopPlaying();
    // The record keeps growing: entry 0 is the start and entry 1 the end.
    const auto ended = server.waitFor("ActionReport", 2);
    const auto last = ended[1].as<nexo::qz::e_commerce_proxy::ActionReportReq>();
    EXPECT_EQ(last.action(), common::CART_KELVO_END);
    EXPECT_EQ(QString::fromStdString(last.session_id()), session);
    EXPECT_EQ(last.agent_id(), kAgent);
}

TEST_F(FloatLink, ASignOutTellsTheServerOfTheEndOfItsPlayAndItsCallOnTheLeavingUsersBehalf)
{
    // Linked in this case because it goes through a real sign-out, which here has to end the
    // session and take the host window down.
    lumiaro::linkLoginFlow(login, windows, redDots);
    openRoom();
    play.beginSession(QStringLiteral("12"));
    const QString playSession = play.gameSessionId();
    play.SetPlaying(true);
    // Waiting for each start before going on makes the total known: play start, call start, play
    // end and call end are the four reports awaited below.
    server.waitFor("ActionReport");
    lumiaro::ChatRoomViewModel* room = windows.chatRoom();
    ASSERT_TRUE(room && room->voice());
    room->voice()->beginVoiceCall();
    // Read during the call, to be compared once the call is over.
    const QString callSession = room->voiceSessionId();
    ASSERT_FALSE(callSession.isEmpty());
    server.waitFor("ActionReport", 2);

    const QString user = userId();
    login.triggerLogout(false);
    // The sign-out is done when both the session and the host window are gone.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !UserSession::instance().isLoggedIn() && !windows.hostWindow(); }, kWaitMs));
    const auto reports = server.waitFor("ActionReport", 4);
    // Keyed by action, so the two ends may arrive in either order. The starts land in the map too,
    // but are not looked at.
    std::map<int, QString> ends;
    for (const auto& arrival : reports) {
        const auto report = arrival.as<nexo::qz::e_commerce_proxy::ActionReportReq>();
        // The server noted who sent each report, which shows that the ends left while the user's
        // credentials still held.
        EXPECT_EQ(arrival.user, user);
        ends[report.action()] = QString::fromStdString(report.session_id());
    }
    EXPECT_EQ(ends[common::CART_KELVO_END], playSession);
    EXPECT_EQ(ends[common::CART_VOICE_CALL_END], callSession);
}

TEST_F(FloatLink, APlaySessionsEndIsReportedWithTheCharacterOnShow)
{
    // The event's bot_id is compared with this id, which is also the character of the open room.
    UserConfig::setCurrentAgentId(QString::fromLatin1(kAgent));
    openRoom();
    float_tests::AnalyticsJournal journal;
    play.beginSession(QStringLiteral("12"));
    const QString session = play.gameSessionId();
    play.SetPlaying(true);
    play.StopPlaying();
    const auto events = journal.events();
    const auto out = std::find_if(events.begin(), events.end(),
                                  [](const auto& event) { return event.code == "gameout#game"; });
    // Stops the case if no such event was written, because `out` is dereferenced next.
    ASSERT_NE(out, events.end());
    EXPECT_EQ(out->param("game_id"), "12");
    EXPECT_EQ(out->param("bot_id"), kAgent);
    EXPECT_EQ(out->param("game_sessionid"), session.toStdString());
}

TEST_F(FloatLink, TheSessionsWordOfAGamesStartAndEndReachesTheFloatWindowOnceAndFirst)
{
    openRoom();
    testing_support::LogCapture log;
    const char repeated[] = "OnGameProcessStarted 重复调用被跳过: game_id=12, method=3";
    const char ended[] = "OnGameProcessStopped 跳过退出陪玩: 退出游戏=12";
    // What the float window had written when a listener connected after it heard the same word.
    std::vector<int> heardBefore;
    // Qt calls direct connections in the order they were made, and the float window's came first,
    // in the fixture. A listener added here therefore finds the float window's line already in the
    // log.
    QObject::connect(&session, &lumiaro::PlaySession::processStarted, &owner,
                     [&] { heardBefore.push_back(log.count(repeated)); });
    QObject::connect(&session, &lumiaro::PlaySession::processStopped, &owner,
                     [&] { heardBefore.push_back(log.count(ended)); });
    play.beginSession(QStringLiteral("12"));
    play.SetPlaying(true);
    // Play is already on, so the float window logs this start as a repeat and skips it.
    emit session.processStarted(QStringLiteral("12"), 3);
    // The permission goes during play: play ends, and the float window follows the game's end.
    session.onScreenPermissionChanged(false);
    // One entry for the start and one for the end, each 1: the float window had written its line
    // once before the listener heard the same word. Connected after the listener, it would give 0.
    EXPECT_EQ(heardBefore, (std::vector<int>{1, 1}));
    EXPECT_EQ(log.count("重复调用被跳过"), 1);
    EXPECT_EQ(log.count("OnGameProcessStopped 跳过退出陪玩"), 1);
    EXPECT_FALSE(play.playing());
}

TEST_F(FloatLink, EachProcessStartTheGameWatchSeesSendsOneGameStartReport)
{
    lumiaro::game::ProcessGameInfo known;
    known.gameId = 12;
    // Two process names of one game, so a start of either is reported with id 12.
    known.processNames = {"aster.exe", "aster_launcher.exe"};
    lumiaro::game::SetGameList({known});
    float_tests::AnalyticsJournal journal;
    // A second process of a game already running starts again; a name the list lost meanwhile
    // still counts, without a game id.
    emit watch.monitor().processStarted(QStringLiteral("aster.exe"));
    emit watch.monitor().processStarted(QStringLiteral("aster_launcher.exe"));
    // With the list empty the name leads to no game, so the third report has an empty id.
    lumiaro::game::SetGameList({});
    emit watch.monitor().processStarted(QStringLiteral("aster.exe"));
    // The session's own word of a running game is no further start.
    emit session.gameProcessStateChanged(QStringLiteral("12"), true);
    std::vector<std::string> reported;
    for (const auto& event : journal.events())
        if (event.code == "gamestart#game") {
            reported.push_back(event.param("game_id"));
            EXPECT_EQ(event.param("is_screen_authorized"), "off");
        }
    // Two known starts and one unknown one, in the order of the signals; the session's own word
    // added no fourth entry.
    EXPECT_EQ(reported, (std::vector<std::string>{"12", "12", ""}));
}

TEST_F(FloatLink, TheCallKeyWaitsWhileTheRoomsOwnPushToTalkRecords)
{
    openRoom();
    lumiaro::ChatMainPage* page = coordinator->chatPage();
    const TalkAudioCapture* capture = page->viewModel()->voice()->voice().talkCapture();
    ASSERT_TRUE(capture);
    page->startTalkCapture();
    // The key is pressed only once recording is really under way, as that is the state that has to
    // hold the call back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture->isCapturing(); }, kWaitMs));
    emit keys.voiceCallHotkeyTriggered();
    EXPECT_FALSE(coordinator->ball()->model()->callActive());
    ASSERT_TRUE(ToastWidget::current());
    // The expected text is built from the same hotkey manager, so it follows whatever keys are
    // set.
    EXPECT_EQ(ToastWidget::current()->text(), lumiaro::FloatHotkeyCoordinator::refusalText(keys));
    page->stopTalkCapture();
}

TEST_F(FloatLink, ACornerPushShowsItsCardWithItsPingsAndTheCardClosesAfterItsFiveSeconds)
{
    common::InnerPushMsg inner;
    inner.set_msg_type(common::IPMT_BOTTOM_RIGHT_POP_UP_MSG);
    // The popup sits in the inner push, which wrap() packs once more. Its three ping addresses
    // have their own paths on the test server, so arrival, exposure and click can be told apart.
    common::BottomRightPopInnerPushMsg& popup = *inner.mutable_pop_msg();
    popup.set_content("新皮肤上架啦，快来看看");
    popup.set_left_btn_text("稍后");
    popup.set_right_btn_text("去看看");
    popup.set_jump_url("vyr://chat");
    popup.set_show_milli_seconds(5000);
    (*popup.mutable_stat_infos())[5].add_stat_urls(
        server.siteUrl("/stat/arrive").toString().toStdString());
    (*popup.mutable_stat_infos())[2].add_stat_urls(
        server.siteUrl("/stat/expose").toString().toStdString());
    (*popup.mutable_stat_infos())[3].add_stat_urls(
        server.siteUrl("/stat/click").toString().toStdString());
    // Started before the card's own clocks, so that it reads at least what the card stayed.
    QElapsedTimer shown;
    shown.start();
    connection->pushes().route(wrap(common::ETT_INNER_PUSH, inner));

    // The pointer turns null when the card is deleted, which is how the wait below notices that it
    // has closed.
    QPointer<DesktopNotification> card = notifier.currentCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->shownText(), QStringLiteral("新皮肤上架啦，快来看看"));
    EXPECT_EQ(server.waitFor("/stat/arrive").size(), 1);
    EXPECT_EQ(server.waitFor("/stat/expose").size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.isNull(); }, kWaitMs));
    // In, five seconds on screen, out.
    EXPECT_GE(shown.elapsed(), 5000 + DesktopNotification::kSlideInMs);
    // A card that closes by itself is not a click.
    EXPECT_TRUE(server.record("/stat/click").isEmpty());

    // The confirm button pings the click and follows the link, which brings the program up as a
    // link does: without a trigger of its own.
    std::vector<int> activations;
    lumiaro::setUpNavLinks(windows, [&](int source) {
        activations.push_back(source);
        return true;
    });
    // The link handler writes to `activations`. The guard is declared after it and so runs first,
    // also when an assertion leaves the case early.
    const auto unsetLinks = qScopeGuard([] { lumiaro::resetNavLinks(); });
    // The first card is gone, so the same push brings up a new one to click on.
    connection->pushes().route(wrap(common::ETT_INNER_PUSH, inner));
    card = notifier.currentCard();
    ASSERT_TRUE(card);
    // The click is sent to a window that is really on the screen, hence the wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.data()));
    QTest::mouseClick(card->findChild<QPushButton*>(QStringLiteral("desktopNotificationConfirm")),
                      Qt::LeftButton);
    // The record was empty after the first card, so this one ping belongs to the button.
    EXPECT_EQ(server.waitFor("/stat/click").size(), 1);
    EXPECT_EQ(activations, std::vector<int>{0});
}

TEST_F(FloatLink, ARenewalReminderOfTheRoomBecomesADesktopBubble)
{
    openRoom();
    common::SystemRemindMsg remind;
    remind.set_msg_type(common::SMT_RENEW_REMINDER);
    // The spaces around the text are there on purpose: the bubble is expected without them.
    remind.mutable_renew_reminder()->set_content("  会员明天到期，记得续费哦 ");
    connection->pushes().route(wrap(common::ETT_SYSTEM_MSG_REMIND, remind));
    // The environment names the file in which shown bubbles are noted, with a tab between title
    // and text.
    QFile shown(qEnvironmentVariable("LUMIARO_NOTIFY_LOG"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Closed and opened again on each round, so the file is read from its start with
            // whatever was added since. A file that cannot be opened yet just means another round.
            shown.close();
            return shown.open(QIODevice::ReadOnly)
                   && QString::fromUtf8(shown.readAll())
                          .contains(u"续费提醒\t会员明天到期，记得续费哦");
        },
        kWaitMs));
}

TEST_F(FloatLink, ThePetPanelsSwitchFollowsTheFloatWindowWhoeverTurnsItOnOrOff)
{
    openRoom();
    lumiaro::MainPetPanel* panel = coordinator->chatPage()->botPanels()->petPanel();
    ASSERT_NE(panel, nullptr);
    FloatBallVisibilityToggle* toggle = panel->switchCard()->toggle();
    // Three alternating turns cross both directions, whatever the toggle showed before.
    for (const bool visible : {true, false, true}) {
        coordinator->applyFloatWindowVisible(visible, QStringLiteral("test"));
        EXPECT_EQ(toggle->isChecked(), visible);
    }
}

TEST_F(FloatLink, ThePetPanelFirstOpenedAfterTheFloatWindowWasTurnedShowsItsLastState)
{
    // The setting starts off and the last turn below is on, so a panel that showed the state from
    // the start would fail.
    UserConfig::setFloatWindowVisible(false);
    openRoom();
    for (const bool visible : {true, false, true})
        coordinator->applyFloatWindowVisible(visible, QStringLiteral("test"));
    // The panel is built on its first use, after the switch was turned.
    coordinator->chatPage()->botPanels()->openPetPanel();
    lumiaro::MainPetPanel* panel = coordinator->chatPage()->botPanels()->petPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->switchCard()->toggle()->isChecked());
}

TEST_F(FloatLink, TheHiddenBallIsBuiltOnceTheRoomsPageIsOnTheScreenAndThePageReachesItBefore)
{
    UserConfig::setFloatWindowVisible(false);
    EXPECT_EQ(coordinator->builtBall(), nullptr);
    openRoom();
    EXPECT_EQ(coordinator->builtBall(), nullptr);
    FloatBallVisibilityToggle* toggle =
        coordinator->chatPage()->botPanels()->petPanel()->switchCard()->toggle();
    // Puts the toggle out of step without telling anyone, so that the unchecked state below must
    // come from the coordinator's call.
    toggle->setCheckedSilently(true);
    coordinator->applyFloatWindowVisible(false, QStringLiteral("test"));
    EXPECT_FALSE(toggle->isChecked());
    // Turning the float window off reaches the toggle without building the ball.
    EXPECT_EQ(coordinator->builtBall(), nullptr);

    // The ball is built later, from the event loop, and stays hidden because the setting is off.
    // Its mini menu is built with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->builtBall() != nullptr; }, kWaitMs));
    EXPECT_FALSE(coordinator->builtBall()->isVisible());
    EXPECT_TRUE(coordinator->builtBall()->embeddedMiniMenu());
}

TEST_F(FloatLink, TheRoomsSpeechIsLinkedToThePlayAfterTheBallFollowedTheSignIn)
{
    testing_support::LogCapture log;
    openRoom();
    const std::vector<std::string> lines = log.lines();
    // Gives the index of the first line that contains the part, or the number of lines when none
    // does.
    const auto at = [&lines](const char* part) {
        return std::find_if(
                   lines.begin(), lines.end(),
                   [part](const std::string& line) { return line.find(part) != std::string::npos; })
               - lines.begin();
    };
    const auto bound = at("chatMainWindow 全部信号已连接");
    const auto signedIn = at("登录成功, floatSwitch=");
    const auto speech = at("msgEventStartSpeaking → BuddyPlayStatus 已连接");
    // Checking the last of the three is enough: the other two are expected at smaller indexes, so
    // they must have been found as well.
    ASSERT_LT(speech, std::ssize(lines));
    EXPECT_LT(bound, signedIn);
    EXPECT_LT(signedIn, speech);
    EXPECT_EQ(log.count("msgEventStartSpeaking → BuddyPlayStatus 已连接"), 1);
}

TEST_F(FloatLink, WithTheSwitchOnTheBallComesWithTheRoomsPage)
{
    // Set before the room is opened, as the ball comes along with the room's page.
    UserConfig::setFloatWindowVisible(true);
    openRoom();
    VyrPopupBall* ball = coordinator->builtBall();
    ASSERT_TRUE(ball);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ball->isVisible(); }, kWaitMs));
    // The setting does not belong to the fixture, so the case turns it off again itself.
    UserConfig::setFloatWindowVisible(false);
}

TEST_F(FloatLink, WithTheSwitchOnTheBallShowsAfterTheHostAndAfterAnotherRoomIsMountedInAHostOnShow)
{
    UserConfig::setFloatWindowVisible(true);
    // Watching starts before the first room is opened, so the ball's very first showing is noted.
    BallShows shows{windows};

    // No host window yet: it is raised, then the ball shows, then the room is announced.
    openRoom();
    ASSERT_FALSE(shows.seen.empty());
    EXPECT_TRUE(shows.seen.front().host) << "the host window came first";
    ASSERT_EQ(atMount.size(), 1u);
    // The fixture's listener was connected before the float window's links, so a ball visible at
    // this point was shown by the navigator.
    EXPECT_TRUE(atMount[0].ball);
    EXPECT_TRUE(atMount[0].host);

    // The character on show, with another page over its room: the room comes back first.
    auto* over = windows.showPageWithBack<QWidget>();
    ASSERT_EQ(windows.hostWindow()->currentPage(), over);
    // The ball has to be hidden first: one that is already visible gets no new show event, and
    // nothing would be noted.
    coordinator->applyPopupBallVisible(false, QStringLiteral("test"));
    shows.seen.clear();
    openRoom();
    EXPECT_EQ(atMount.size(), 1u) << "the room is kept";
    ASSERT_EQ(shows.seen.size(), 1u);
    // The ball showed with the chat page current again, not the page that covered it.
    EXPECT_EQ(shows.seen[0].page, windows.chatPage());
    EXPECT_TRUE(coordinator->builtBall()->isVisible());

    // Another character in the host on show: the navigator leaves the ball as it was, and the
    // float window's own follow of the new room shows it once that room is mounted.
    coordinator->applyPopupBallVisible(false, QStringLiteral("test"));
    shows.seen.clear();
    const char other[] = "A03a809d63b42845fd1cab955c6942ac7";
    openRoom(other);
    ASSERT_EQ(atMount.size(), 2u);
    // At the announcement the ball was still hidden, so its showing came from a listener called
    // after the fixture's.
    EXPECT_FALSE(atMount[1].ball);
    EXPECT_TRUE(atMount[1].host);
    // One showing in all, so the ball did not come up, go and come up again during the change of
    // rooms.
    ASSERT_EQ(shows.seen.size(), 1u);
    EXPECT_EQ(shows.seen[0].page, windows.chatPage()) << "the new room was on show first";
    EXPECT_TRUE(coordinator->builtBall()->isVisible());
    UserConfig::setFloatWindowVisible(false);
}

}
