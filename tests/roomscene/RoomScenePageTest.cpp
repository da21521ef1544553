#include "support/BetweenTests.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include "account/AgentInfoManager.h"
#include "commerce/CommerceService.h"
#include "core/config/QvstConfig.h"
#include "game/BuddyPlayStatus.h"
#include "mailbox/RedDotService.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowManager.h"
#include "mainwindow/RoomPage.h"
#include "onboarding/passport/PassportInfoWidget.h"
#include "proto/e_common.pb.h"
#include "roomscene/RoomSceneAnalyticsReporter.h"
#include "roomscene/RoomScenePage.h"
#include "roomscene/RoomSceneViewModel.h"
#include "roomscene/RoomSceneWarmUp.h"
#include "roomscene/page/RoomTopLeftBar.h"
#include "roomscene/page/SnapshotOverlay.h"
#include "ui/toast/ToastWidget.h"
#include "ui/window/WindowCover.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using lumiaro::MainWindowManager;
using lumiaro::roomscene::RoomScenePage;
using lumiaro::roomscene::RoomSceneViewModel;

namespace {

// The global store outlives a case when the whole program runs in one process.
const test::BetweenTests freshStores{[] {
    QvstStore& store = QvstConfig::instance().globalStore();
    for (const QString& key : store.allKeys()) {
        // Only the scene's keys are dropped; whatever else the store holds stays for the other
        // tests.
        if (key.startsWith("RoomScene/"))
            store.remove(key);
    }
}};

/// Everything Qt said about the scene's files while a case ran: a broken binding or a type error
/// in the room shows here, not as a failed load.
QStringList sceneWarnings;
// Kept in a global because a Qt message handler is a plain function and cannot carry state of its
// own.
QtMessageHandler previousHandler = nullptr;

void collectSceneWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains("qml/roomscene/"))
        sceneWarnings.append(text);
    // Messages are passed on whether or not they were collected, so the rest of the logging goes
    // on as before.
    if (previousHandler)
        previousHandler(type, context, text);
}

/// The chat page, as far as the navigator cares.
class ChatStandIn : public lumiaro::BaseWidget, public lumiaro::RoomPage {
public:
    ChatStandIn(const nexo::qz::common::ChatRoomInfo& room, QWidget* parent)
        : BaseWidget(parent)
        , m_agentId(QString::fromStdString(room.agent_id()))
    {
        // A page the user can see, unlike the desktop behind the window.
        setStyleSheet(QStringLiteral("background: rgb(200, 60, 90);"));
        setAttribute(Qt::WA_StyledBackground);
    }
    PageId pageId() const override { return PageId::BotChatPage; }
    QWidget* pageWidget() override { return this; }
    QString roomAgentId() const override { return m_agentId; }
    void stopVoiceCall() override {}
    bool isCallActive() const override { return false; }

private:
    QString m_agentId;
};

// Each case starts with the host window exposed and the chat page for agent "A1" on it. The room
// is not built yet; a case opens it itself, which lets some of them look at the time before or at
// the opening.
class RoomSceneInHost : public testing::Test {
protected:
    RoomSceneInHost()
    {
        // The list is global, so it is emptied before the handler goes in; otherwise one case
        // would be blamed for the warnings of the last.
        sceneWarnings.clear();
        previousHandler = qInstallMessageHandler(collectSceneWarnings);
        manager.setRoomPageKit({.create = [](const nexo::qz::common::ChatRoomInfo& room,
                                             QWidget* host) -> lumiaro::RoomPage* {
                                    return new ChatStandIn(room, host);
                                },
                                .clearVoiceWaves = [] {}});
        // The page is built when the manager calls this, not now: the warm-up case counts on
        // roomScene() being null until the room is opened.
        manager.setRoomSceneFactory([this](QWidget* host) {
            return new RoomScenePage(manager, redDots, agents, commerce, host);
        });
        nexo::qz::common::ChatRoomInfo room;
        room.set_agent_id("A1");
        manager.openChatRoomWindow(room);
        chat = manager.chatPage();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(manager.hostWindow()));
    }
    ~RoomSceneInHost() override
    {
        // Shutting down in the destructor's body happens while the services the pages refer to
        // still exist, and while warnings are still being collected.
        manager.shutdown();
        qInstallMessageHandler(previousHandler);
    }

    /// Opens the room and waits until its scene is up.
    RoomScenePage* openRoom()
    {
        manager.openRoomScene();
        auto* page = qobject_cast<RoomScenePage*>(manager.roomScene());
        if (!page)
            return nullptr;
        // Ready alone is not enough for the callers, which go on to read properties of the root
        // object. On a timeout, or if the page has another type, the result is null, so callers
        // assert on it first.
        const bool ready = test::waitUntil([&] {
            return page->quickWidget() && page->quickWidget()->status() == QQuickWidget::Ready
                   && page->quickWidget()->rootObject();
        });
        return ready ? page : nullptr;
    }

    static QQuickItem* sceneItem(RoomScenePage* page, const char* name)
    {
        // Finds an item by its objectName. It needs a page from openRoom, whose root object
        // exists, and returns null for an unknown name.
        return page->quickWidget()->rootObject()->findChild<QQuickItem*>(name);
    }

    /// The case's own, outliving the pages built over it.
    RedDotService redDots;
    AgentInfoManager agents;
    // Declared before `commerce`, which is built from it. `manager` comes after all the services
    // and so is destroyed before them.
    lumiaro::buddy::BuddyPlayStatus play;
    CommerceService commerce{play};
    MainWindowManager manager;
    // A guarded pointer, so that a chat page deleted behind the case's back reads as null instead
    // of dangling.
    QPointer<QWidget> chat;
};

/// A drag of the host window's lower right corner, as the window's border sees it.
class CornerDrag {
public:
    // The press lands 2 pixels inside the corner and is sent from the constructor, so a drag is
    // under way as soon as the object exists.
    explicit CornerDrag(QWidget* window)
        : m_window(window)
        , m_at(window->width() - 2, window->height() - 2)
    {
        send(QEvent::MouseButtonPress, Qt::LeftButton);
    }
    void step(QPoint by)
    {
        // The position is relative to the window and moves with the corner, as the upper left
        // stays put. For a window 800 wide, a step of -20 takes x from 798 to 778.
        m_at += by;
        send(QEvent::MouseMove, Qt::LeftButton);
        // Gives the window and its page a turn to handle this step before the next one comes.
        QCoreApplication::processEvents();
    }
    void release() { send(QEvent::MouseButtonRelease, Qt::NoButton); }

private:
    void send(QEvent::Type type, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(m_at), QPointF(m_window->mapToGlobal(m_at)), Qt::LeftButton,
                          buttons, Qt::NoModifier);
        // Sent to the native window's QWindow, where platform input arrives, and not to whichever
        // widget lies under the corner.
        QCoreApplication::sendEvent(m_window->windowHandle(), &event);
    }

    QWidget* m_window;
    QPoint m_at;
};

// Counts matching lines, not matches: a line that holds the text twice adds 1.
long count(const std::vector<std::string>& lines, const std::string& text)
{
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(text) != line.npos; });
}

}

TEST_F(RoomSceneInHost, ChatToTheRoomAndBackReusesBothPages)
{
    const testing_support::LogCapture log;
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    lumiaro::MainWindow* host = manager.hostWindow();
    EXPECT_EQ(host->currentPage(), room);
    QQuickItem* root = room->quickWidget()->rootObject();
    EXPECT_TRUE(root->property("nativeTopBar").toBool());
    EXPECT_TRUE(root->property("roundedEnabled").toBool());
    EXPECT_TRUE(test::waitUntil([&] {
        return count(log.lines(), "expose hover_buttontn button_id=2 pgid=home_page") == 1;
    })) << "the desktop's buttons report that they are in view";

    room->viewModel()->exitScene();
    ASSERT_TRUE(test::waitUntil([&] { return host->currentPage() == chat; }));
    // Fails just for a session that was opened and not closed; the visit must have ended by the
    // time the chat is back.
    EXPECT_FALSE(room->reporter()->sessionOpen() && !room->reporter()->sessionClosed());

    EXPECT_EQ(openRoom(), room) << "the same room comes back";
    // A second widget here would mean that the scene was loaded again for the second visit.
    EXPECT_EQ(room->findChildren<QQuickWidget*>().size(), 1);
    // Leaving must also have put the state back, or the returning room would still be on its way
    // out.
    EXPECT_EQ(room->viewModel()->sceneState(), RoomSceneViewModel::Room);
    room->viewModel()->exitScene();
    ASSERT_TRUE(test::waitUntil([&] { return host->currentPage() == chat; }));
    EXPECT_FALSE(chat.isNull()) << "the chat page was kept all along";

    const auto lines = log.lines();
    // Both totals cover the two visits, so a reused page must log and report just as a new one
    // does.
    EXPECT_EQ(count(lines, "场景房间已打开"), 2);
    EXPECT_EQ(count(lines, "expose home_page [enter]"), 2) << "each visit is a session";
    EXPECT_TRUE(sceneWarnings.isEmpty()) << sceneWarnings.join('\n').toStdString();
}

TEST_F(RoomSceneInHost, TheWarmUpLeavesNoRoomSendsNothingAndTheRoomOpensAfterIt)
{
    using lumiaro::roomscene::RoomSceneWarmUp;
    const testing_support::LogCapture log;
    // Taken before the warm-up starts, so that a window it leaves behind shows up in the
    // comparison below.
    const auto windowsBefore = QGuiApplication::topLevelWindows().size();
    RoomSceneWarmUp* warmUp = RoomSceneWarmUp::start();
    ASSERT_TRUE(warmUp);
    EXPECT_EQ(RoomSceneWarmUp::start(), warmUp) << "one warm-up at a time";
    // The spy is attached after start(), so the case relies on the signal coming from a later turn
    // of the event loop.
    QSignalSpy finished(warmUp, &RoomSceneWarmUp::finished);
    ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }));
    // Objects handed to deleteLater may outlive the waiting above, as deferred deletes are held
    // back in nested event handling. Sending them now lets the checks below see what truly
    // remains.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(RoomSceneWarmUp::running());
    EXPECT_EQ(manager.roomScene(), nullptr);
    const QWidgetList widgets = QApplication::allWidgets();
    EXPECT_TRUE(std::ranges::none_of(widgets, [](QWidget* widget) {
        return qobject_cast<QQuickWidget*>(widget) || qobject_cast<RoomScenePage*>(widget);
    }));
    EXPECT_TRUE(qApp->findChildren<QQmlEngine*>().isEmpty()) << "its engine is gone";
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), windowsBefore);
    const auto lines = log.lines();
    // The warm-up may write to the log, but none of its lines may name the scene, report the page
    // or fetch the red dot.
    for (const char* part : {"RoomScene", "home_page", "fetchRedDotInfo"}) {
        for (const std::string& line : lines)
            EXPECT_EQ(line.find(part), line.npos) << line;
    }

    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    // The real opening afterwards must report one entry, which shows that the warm-up did not use
    // up or double the first visit.
    EXPECT_TRUE(
        test::waitUntil([&] { return count(log.lines(), "expose home_page [enter]") == 1; }));
    EXPECT_TRUE(sceneWarnings.isEmpty()) << sceneWarnings.join('\n').toStdString();
}

TEST_F(RoomSceneInHost, TheFirstSceneRenewingTheWindowsSurfaceIsNeitherARestoreNorASecondVisit)
{
    const testing_support::LogCapture log;
    lumiaro::MainWindow* host = manager.hostWindow();
    QSignalSpy restored(host, &lumiaro::MainWindow::hostRestored);
    // Adding the first QQuickWidget to a window already shown can make Qt recreate the native
    // window, with a hide and a show of its own. That pair must not be taken for the user leaving
    // and returning.
    ASSERT_TRUE(openRoom());
    QCoreApplication::processEvents();
    EXPECT_EQ(restored.count(), 0);
    EXPECT_EQ(count(log.lines(), "pageIn: page=home_page"), 1);
    EXPECT_EQ(count(log.lines(), "pageOut: page=home_page"), 0);

    host->hide();
    EXPECT_EQ(count(log.lines(), "pageOut: page=home_page"), 1) << "a real hide ends it at once";
    // This turn of the event loop separates the hide from the show. It makes the hide a lasting
    // one, unlike the brief pair during a surface renewal.
    QCoreApplication::processEvents();
    host->show();
    EXPECT_EQ(restored.count(), 1) << "a hide that lasts is still one";
    EXPECT_EQ(count(log.lines(), "pageIn: page=home_page"), 2);

    manager.shutdown();
    // The second exit must come from shutdown() itself, as the window is still showing when it is
    // called.
    EXPECT_EQ(count(log.lines(), "pageOut: page=home_page"), 2) << "signing out ends the visit";
}

TEST_F(RoomSceneInHost, AShowWithoutAHideInBetweenSendsNoSecondEntry)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    // Capturing starts after the room has opened, so its rightful first entry is not in these
    // lines and the expected number of further ones is 0.
    const testing_support::LogCapture log;
    // The host comes back from being minimised: the page shows again, its session still open.
    QShowEvent show;
    // Sent straight to the page, since calling show() on a visible widget would do nothing.
    QCoreApplication::sendEvent(room, &show);
    const auto lines = log.lines();
    EXPECT_EQ(count(lines, "notifyPageEntered: 上一轮未闭合，按重复进页处理，跳过本轮上报"), 1);
    EXPECT_EQ(count(lines, "expose home_page [enter]"), 0);
    // The view model accepts button 1 and refuses button 3, and the refusal is logged instead of
    // reported.
    room->viewModel()->reportHoverButtonExpose(1);
    room->viewModel()->reportHoverButtonExpose(3);
    EXPECT_EQ(count(log.lines(), "expose hover_buttontn button_id=1 pgid=home_page"), 1);
    EXPECT_EQ(count(log.lines(), "expose hover_buttontn rejected, button_id=3"), 1);
}

TEST_F(RoomSceneInHost, TheRightsCardShowsTheUserAndTheirMembership)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    QQuickItem* card = sceneItem(room, "userRightsCard");
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->isVisible()) << "no name, no card";

    // The time of day is dropped and the separators become dots, while the digits stay as given:
    // "2026/9/1 8:05" becomes "2026.9.1", without padding zeros. An empty expiry gives an empty
    // text, yet the card stays visible because there is a name.
    const struct {
        QString expiry;
        QString shown;
    } cases[] = {
        {"2026-09-30 23:59:59", "2026.09.30"},
        {"2026/9/1 8:05", "2026.9.1"},
        {"2026-09-30 23:59", "2026.09.30"},
        {"", ""},
    };
    for (const auto& [expiry, shown] : cases) {
        room->viewModel()->setUserRights("Mia", true, true, expiry);
        EXPECT_TRUE(card->isVisible());
        EXPECT_EQ(card->property("expireDisplayText").toString(), shown) << expiry.toStdString();
    }
    EXPECT_TRUE(sceneWarnings.isEmpty()) << sceneWarnings.join('\n').toStdString();
}

TEST_F(RoomSceneInHost, TheMailboxButtonAsksForTheMailboxAndFollowsTheRedDot)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    const testing_support::LogCapture log;
    QSignalSpy mailbox(room, &RoomScenePage::mailboxRequested);
    QPushButton* button = room->topLeftBar()->mailboxButton();
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    // The second click follows at once and must count as well: two clicks give two signals and two
    // log lines.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(mailbox.size(), 2);
    EXPECT_EQ(count(log.lines(), "click email_btn pgid=home_page"), 2);

    redDots.applyRedDot(2, true);
    EXPECT_FALSE(room->viewModel()->mailboxRedDot())
        << "the home button's dot is not the mailbox's";
    // The dot with number 1 has to travel from the service through the view model to the top bar,
    // and clear() must take it back the same way.
    redDots.applyRedDot(1, true);
    EXPECT_TRUE(room->viewModel()->mailboxRedDot());
    EXPECT_TRUE(room->topLeftBar()->redDot());
    redDots.clear();
    EXPECT_FALSE(room->topLeftBar()->redDot());
}

TEST_F(RoomSceneInHost, TheMemberCenterIsOnlyANotice)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    // Noted beforehand so that the last check can show that no page was mounted for the request.
    const int pages = manager.hostWindow()->mountedPages().size();
    room->viewModel()->openMemberCenter();
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), "内部测试中，暂不开放充值功能");
    EXPECT_EQ(manager.hostWindow()->mountedPages().size(), pages);
}

TEST_F(RoomSceneInHost, APressOnTheMaskClosesThePassportCard)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    room->viewModel()->openPassport();
    // The second request may delete this card, and the guarded pointer then turns null. The
    // comparison below still holds its meaning in that case, as it requires that some card is
    // there.
    QPointer<PassportInfoWidget> first = room->passportCard();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    room->viewModel()->openPassport();
    EXPECT_NE(room->passportCard(), first.data()) << "a second request makes a new card";
    ASSERT_TRUE(room->passportMask());
    EXPECT_TRUE(room->passportMask()->isVisible());
    QTest::mousePress(room->passportMask(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(room->passportCard(), nullptr);
    EXPECT_FALSE(room->passportMask()->isVisible());
}

TEST_F(RoomSceneInHost, NothingOfAHiddenRoomMoves)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    room->viewModel()->exitScene();
    lumiaro::MainWindow* host = manager.hostWindow();
    ASSERT_TRUE(test::waitUntil([&] { return host->currentPage() == chat; }));
    // Checked once the chat is the current page, because the room plays its way out first and is
    // only hidden after that.
    EXPECT_FALSE(room->viewModel()->animationsActive());
    EXPECT_EQ(room->viewModel()->sceneState(), RoomSceneViewModel::Room);
}

TEST_F(RoomSceneInHost, ABorderDragShowsASnapshotUntilTheResizedScenePainted)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    lumiaro::MainWindow* host = manager.hostWindow();
    const QSize before = room->quickWidget()->size();

    CornerDrag drag(host);
    // The press alone must start the gesture, before the pointer has moved.
    ASSERT_TRUE(host->isInSizeMove());
    // Six steps shrink the window by up to 120 by 60 pixels, enough to tell one snapshot per
    // gesture from one per step.
    for (int step = 0; step < 6; ++step)
        drag.step({-20, -10});
    EXPECT_TRUE(room->isResizeFrozen());
    ASSERT_TRUE(room->snapshotOverlay());
    EXPECT_TRUE(room->snapshotOverlay()->isVisible());
    EXPECT_EQ(room->snapshotOverlay()->snapshotCount(), 1) << "one snapshot for the gesture";
    EXPECT_EQ(room->snapshotOverlay()->size(), room->size());
    EXPECT_EQ(room->quickWidget()->size(), before) << "the scene waits";
    // The page follows the window while the scene inside keeps its old size; the overlay, as large
    // as the page, covers the difference.
    EXPECT_NE(room->size(), before);
    EXPECT_FALSE(room->viewModel()->animationsActive());

    drag.release();
    ASSERT_TRUE(test::waitUntil([&] { return !room->isResizeFrozen(); }));
    EXPECT_EQ(room->quickWidget()->size(), room->size());
    // Waited for separately, since the overlay may outlast the freeze until the scene has painted
    // at its new size.
    EXPECT_TRUE(test::waitUntil([&] { return !room->snapshotOverlay()->isVisible(); }));
}

TEST_F(RoomSceneInHost, MaximizingResizesTheSceneAtOnce)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    manager.hostWindow()->toggleMaximized();
    ASSERT_TRUE(test::waitUntil([&] { return manager.hostWindow()->isMaximized(); }));
    ASSERT_TRUE(test::waitUntil([&] { return room->quickWidget()->size() == room->size(); }));
    EXPECT_FALSE(room->isResizeFrozen());
    // Maximizing is no border drag, so the overlay must not even have been created.
    EXPECT_EQ(room->snapshotOverlay(), nullptr);
    EXPECT_TRUE(test::waitUntil([&] {
        return !room->quickWidget()->rootObject()->property("roundedEnabled").toBool();
    })) << "no rounded corners on a maximized window";
}

TEST_F(RoomSceneInHost, AFreezeEndingWhileTheRoomIsHiddenDropsTheSnapshotAtOnce)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    CornerDrag drag(manager.hostWindow());
    drag.step({-30, -15});
    drag.step({-30, -15});
    ASSERT_TRUE(room->isResizeFrozen());
    // Leaves the room with the mouse button still down. The checks that follow do not wait: a
    // hidden scene may not paint again, so the snapshot cannot depend on that to go away.
    emit room->goBackRequested();
    ASSERT_EQ(manager.hostWindow()->currentPage(), chat);
    EXPECT_FALSE(room->isResizeFrozen());
    EXPECT_FALSE(room->snapshotOverlay()->isVisible());
    // Ends the gesture, so the host window is not torn down in the middle of a drag.
    drag.release();
}

TEST_F(RoomSceneInHost, TheSceneHitsPointsInItsTiltedScreen)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    QQuickItem* root = room->quickWidget()->rootObject();
    // The corners are given in order around the shape, as a polygon's outline.
    const QVariantList square{QPointF(0, 0), QPointF(10, 0), QPointF(10, 10), QPointF(0, 10)};
    const struct {
        QPointF point;
        bool inside;
    } cases[] = {
        {{5, 5}, true}, {{10, 5}, true}, {{0, 0}, true}, {{10.5, 5}, false}, {{5, -1}, false},
    };
    for (const auto& [point, inside] : cases) {
        QVariant result;
        // Functions written in QML without type annotations take and return QVariant, so each
        // argument is wrapped and the call must match that signature.
        QMetaObject::invokeMethod(root, "pointInQuad", Q_RETURN_ARG(QVariant, result),
                                  Q_ARG(QVariant, point.x()), Q_ARG(QVariant, point.y()),
                                  Q_ARG(QVariant, QVariant(square)));
        EXPECT_EQ(result.toBool(), inside) << point.x() << ", " << point.y();
    }
}

TEST_F(RoomSceneInHost, AFreshInstallStoresEveryTuningMarkerOnceAndKeepsMovedValues)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    auto* vm = room->viewModel();
    // The fallback is 0, so reading 1 proves that the marker was stored. This depends on the
    // scene's keys having been cleared between tests.
    for (const char* marker : {"screenTiltResetV8", "cardTiltResetV5", "buttonOffsetResetV1",
                               "catResetV1", "parallaxResetV1"})
        EXPECT_EQ(vm->debugParam(marker, 0), 1) << marker;
    QQuickItem* root = room->quickWidget()->rootObject();
    EXPECT_DOUBLE_EQ(root->property("debugScreenZoom").toDouble(), 1.35);
    root->setProperty("debugScreenZoom", 0.9);
    // The fallback is the default 1.35, so 0.9 can only come from the store.
    EXPECT_DOUBLE_EQ(vm->debugParam("screenZoom", 1.35), 0.9) << "a moved slider is stored at once";
}

TEST_F(RoomSceneInHost, TheDebugSwitchBuildsThePanelsOnlyWhileItIsOn)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    QQuickItem* root = room->quickWidget()->rootObject();
    const auto panels = [&] {
        int found = 0;
        // Items without a title give an empty string and do not match; each match adds 1 to the
        // total.
        for (QQuickItem* item : root->findChildren<QQuickItem*>())
            found += item->property("title").toString().endsWith("调试");
        return found;
    };
    EXPECT_EQ(panels(), 0);
    emit manager.debugToolsToggleChanged(true);
    EXPECT_TRUE(root->property("showDebugTools").toBool());
    // All five panels must exist as soon as the switch is on. Their removal is waited for, as QML
    // may destroy items in a later turn of the event loop.
    EXPECT_EQ(panels(), 5);
    emit manager.debugToolsToggleChanged(false);
    EXPECT_TRUE(test::waitUntil([&] { return panels() == 0; }));
    EXPECT_TRUE(sceneWarnings.isEmpty()) << sceneWarnings.join('\n').toStdString();
}

TEST_F(RoomSceneInHost, TheExitCoverFadesInAndGoesAtOnceWithAReset)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    QQuickItem* cover = sceneItem(room, "exitCover");
    ASSERT_TRUE(cover);
    EXPECT_FALSE(cover->isVisible());
    room->viewModel()->exitScene();
    EXPECT_EQ(room->quickWidget()->rootObject()->state(), "Returning");
    // Read before the event loop runs again, so a cover that jumped straight to opaque would show
    // as 1.0.
    EXPECT_LT(cover->opacity(), 1.0) << "a fade, not a jump";
    room->viewModel()->resetState();
    // The reset must cut the fade short: both values are read at once, without waiting for an
    // animation to run back.
    EXPECT_EQ(cover->opacity(), 0.0);
    EXPECT_FALSE(cover->isVisible());
}

TEST_F(RoomSceneInHost, TheNativeButtonsLeaveTheScenesOwnWithoutHover)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    QQuickItem* root = room->quickWidget()->rootObject();
    QPushButton* setting = room->topLeftBar()->settingButton();
    // The move goes directly to the scene's widget at the native button's place, so a hover that
    // appeared would be the scene's own.
    QTest::mouseMove(room->quickWidget(), setting->geometry().center());
    QTest::qWait(50); // Time for the scene's hover, which must not come.
    EXPECT_FALSE(root->property("settingHovered").toBool());
    QQuickItem* desktop = sceneItem(room, "computerDesktop");
    // A point at 45% of the width and 40% of the height of the item, mapped through its transforms
    // to where it lies in the scene.
    const QPointF onScreen =
        desktop->mapToScene(QPointF(desktop->width() * 0.45, desktop->height() * 0.4));
    QTest::mouseMove(room->quickWidget(), onScreen.toPoint());
    EXPECT_TRUE(test::waitUntil([&] { return desktop->property("screenHovered").toBool(); }));
    // Must clear the hover at once, although the pointer still rests on the same spot.
    QMetaObject::invokeMethod(root, "forceResetHover");
    EXPECT_FALSE(desktop->property("screenHovered").toBool());
}

TEST_F(RoomSceneInHost, TheScenesHoverEndsWhenItsTrackerLosesThePointer)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    QQuickItem* desktop = sceneItem(room, "computerDesktop");
    const QPointF onScreen =
        desktop->mapToScene(QPointF(desktop->width() * 0.45, desktop->height() * 0.4));
    QTest::mouseMove(room->quickWidget(), onScreen.toPoint());
    // The hover has to be on first; without this, its absence at the end would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return desktop->property("screenHovered").toBool(); }));
    // The scene itself sees the pointer go, past the page's own watch on the widget.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(room->quickWidget()->quickWindow(), &leave);
    EXPECT_TRUE(test::waitUntil([&] { return !desktop->property("screenHovered").toBool(); }));
}

TEST_F(RoomSceneInHost, TheButtonsBreatheOnlyWhileTheWindowIsActive)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    QQuickItem* button = sceneItem(room, "continueChatButton");
    ASSERT_TRUE(button);
    room->viewModel()->setWindowActive(true);
    // The animation has no fixed starting value here, so the case compares against whatever scale
    // the button has now.
    const double start = button->scale();
    // The ticker runs at once; its first step waits behind the frames being drawn, and a frame of
    // the whole room takes whole seconds on a software renderer under the sanitizers.
    EXPECT_TRUE(test::waitUntil([&] { return button->scale() != start; }));
    room->viewModel()->setWindowActive(false);
    const double paused = button->scale();
    QTest::qWait(200); // Time for a further step of the ticker, which must not come.
    EXPECT_EQ(button->scale(), paused) << "it holds still where it is";
}

TEST_F(RoomSceneInHost, PicturesAreDecodedInCoarseBucketsOfTheirShownSize)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    // Uses the scene's own engine, so the import resolves as it does for the room's files. The URL
    // given with the source serves as its base address.
    QQmlComponent probe(room->quickWidget()->engine());
    probe.setData("import QtQuick\n"
                  "import \"qrc:/Lumiaro/resources/qml/roomscene\"\n"
                  "Item {\n"
                  "    property size none: RoomSceneImageMetrics.forSize(0, 100)\n"
                  "    property size small: RoomSceneImageMetrics.forSize(100, 50)\n"
                  "    property size large: RoomSceneImageMetrics.forSize(1200, 600)\n"
                  "}\n",
                  QUrl("qrc:/probe.qml"));
    std::unique_ptr<QObject> sizes(probe.create());
    ASSERT_TRUE(sizes) << probe.errorString().toStdString();
    EXPECT_EQ(sizes->property("none").toSizeF(), QSizeF(0, 0));
    // Each side is rounded up on its own: 100 by 50 becomes 128 by 64, and 1200 by 600 becomes
    // 1536 by 1024, which no longer has the 2:1 shape. A side of 0 gives an empty size.
    EXPECT_EQ(sizes->property("small").toSizeF(), QSizeF(128, 64));
    EXPECT_EQ(sizes->property("large").toSizeF(), QSizeF(1536, 1024));
}

TEST_F(RoomSceneInHost, TheWayIntoTheRoomShowsThePageItLeavesUntilTheSceneHasDrawn)
{
    constexpr qint64 kWatchTheWayInMs = 2000;
    constexpr int kLookEveryMs = 10;
    constexpr int kPatienceMs = 30000;
    lumiaro::MainWindow* host = manager.hostWindow();
    QScreen* screen = QGuiApplication::primaryScreen();
    // Reads one pixel from the screen itself, so it sees what the user would see, whatever the
    // widgets think they show. A failed grab gives an invalid colour.
    const auto colourAt = [&](QPoint global) {
        const QImage pixel = screen->grabWindow(0, global.x(), global.y(), 1, 1).toImage();
        return pixel.isNull() ? QColor() : pixel.pixelColor(0, 0);
    };
    const QPoint middle = host->mapToGlobal(host->rect().center());
    // The desktop's colour is sampled 2 pixels in from the screen's corner, and the next line
    // makes sure that the host window does not cover that spot.
    const QColor desktop = colourAt(screen->geometry().topLeft() + QPoint(2, 2));
    ASSERT_FALSE(host->frameGeometry().contains(screen->geometry().topLeft() + QPoint(2, 2)));
    // If the page had the desktop's colour, later samples could not tell the two apart.
    ASSERT_TRUE(test::waitUntil([&] { return colourAt(middle) != desktop; }))
        << "the page the room replaces shows";

    // A loaded machine may take longer than the cover's usual longest stay to draw the scene:
    // the cover must go because the scene drew, not because its time ran out.
    WindowCover::setLongestMs(kPatienceMs);
    // The limit is shared by all covers in the process, so it is put back even when an assertion
    // leaves the case early.
    const auto restoreLongest =
        qScopeGuard([] { WindowCover::setLongestMs(WindowCover::kLongestMs); });
    manager.openRoomScene();
    auto* room = qobject_cast<RoomScenePage*>(manager.roomScene());
    ASSERT_TRUE(room);
    // The window renews its surface within the first second: each look at it meanwhile must find
    // the page it left or the scene, never the desktop.
    int desktopSeen = 0;
    QElapsedTimer watching;
    watching.start();
    // Watches for at least 2 seconds, then for as long as the cover is still there, and gives up
    // after 30 seconds in either case.
    while ((watching.elapsed() < kWatchTheWayInMs || room->cover())
           && watching.elapsed() < kPatienceMs) {
        // Adds 1 for each look that finds the desktop's colour, so a single flash is enough to
        // fail the case.
        desktopSeen += colourAt(middle) == desktop;
        QCoreApplication::processEvents(QEventLoop::AllEvents, kLookEveryMs);
    }
    EXPECT_EQ(room->cover(), nullptr) << "the cover went once the scene drew";
    ASSERT_TRUE(room->quickWidget() && room->quickWidget()->status() == QQuickWidget::Ready);
    EXPECT_EQ(desktopSeen, 0) << "the desktop showed through the host window on the way in";
}
