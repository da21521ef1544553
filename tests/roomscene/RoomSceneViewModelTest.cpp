#include "roomscene/RoomSceneViewModel.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using lumiaro::roomscene::RoomSceneService;
using lumiaro::roomscene::RoomSceneViewModel;

namespace {

constexpr int kPatienceMs = 10000;
/// The exit timer is a coarse one, which Qt lets fire up to 5 % of its interval early; less the
/// millisecond that each of the event loop's wait and this test's whole-millisecond clock may drop.
constexpr qint64 kEarliestExitMs = RoomSceneViewModel::kExitDelayMs * 95 / 100 - 2;

}

TEST(RoomSceneViewModel, LeavesOnceThreeHundredMillisecondsAfterTheFirstExit)
{
    RoomSceneViewModel vm;
    QSignalSpy state(&vm, &RoomSceneViewModel::sceneStateChanged);
    QSignalSpy exit(&vm, &RoomSceneViewModel::requestExit);
    // When the exit came, on a clock started before it was asked for, so that a slow machine can
    // only make it later, never early.
    QElapsedTimer sinceFirstExit;
    qint64 exitAfterMs = -1;
    QObject::connect(&vm, &RoomSceneViewModel::requestExit, &vm, [&] {
        if (exitAfterMs < 0)
            exitAfterMs = sinceFirstExit.elapsed();
    });
    sinceFirstExit.start();
    vm.exitScene();
    vm.exitScene();
    EXPECT_EQ(vm.sceneState(), RoomSceneViewModel::Returning);
    EXPECT_EQ(state.size(), 1);
    EXPECT_TRUE(exit.wait(kPatienceMs));
    EXPECT_GE(exitAfterMs, kEarliestExitMs); // Within the delay: no exit yet.
    EXPECT_EQ(exit.size(), 1);
}

TEST(RoomSceneViewModel, AResetDropsAPendingExit)
{
    RoomSceneViewModel vm;
    // Longer than any wait below, so that the exit is still pending however slow the machine.
    vm.setExitDelayMs(3 * kPatienceMs);
    QSignalSpy exit(&vm, &RoomSceneViewModel::requestExit);
    vm.exitScene();
    QTest::qWait(100); // Part of the way into the delay: the reset finds the exit pending.
    vm.resetState();
    EXPECT_EQ(vm.sceneState(), RoomSceneViewModel::Room);
    // Until no exit waits for its delay, after which it must not come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vm.exitPending(); }, kPatienceMs));
    EXPECT_EQ(exit.size(), 0);
}

TEST(RoomSceneViewModel, RefusesUnknownButtonsBeforeTheyReachTheService)
{
    RoomSceneViewModel vm;
    QSignalSpy toast(&vm, &RoomSceneViewModel::requestToast);
    QSignalSpy changed(vm.service(), &RoomSceneService::buttonIconChanged);
    vm.uploadButtonImage(-1, "file:///tmp/a.png");
    vm.uploadButtonImage(7, "file:///tmp/a.png");
    ASSERT_EQ(toast.size(), 2);
    EXPECT_EQ(toast.at(0).first().toString(), "按钮类型无效，上传已取消");
    vm.uploadButtonImage(RoomSceneService::Chat, "file:///nowhere/a.png");
    ASSERT_EQ(toast.size(), 3);
    EXPECT_EQ(toast.at(2).first().toString(), "文件路径无效，请重新选择") << "the service's answer";
    EXPECT_EQ(changed.size(), 0);
}

TEST(RoomSceneViewModel, SignalsOnlyRealChanges)
{
    RoomSceneViewModel vm;
    QSignalSpy rights(&vm, &RoomSceneViewModel::userRightsChanged);
    vm.setUserRights("Mia", true, true, "2026-09-30");
    vm.setUserRights("Mia", true, true, "2026-09-30");
    vm.setUserRights("Mia", true, true, "2027-01-01");
    EXPECT_EQ(rights.size(), 2);

    QSignalSpy active(&vm, &RoomSceneViewModel::animationsActiveChanged);
    vm.setWindowActive(false);
    vm.setWindowActive(false);
    EXPECT_EQ(active.size(), 1);

    QSignalSpy tools(&vm, &RoomSceneViewModel::debugToolsVisibleChanged);
    vm.setDebugToolsVisible(true);
    vm.setDebugToolsVisible(true);
    EXPECT_EQ(tools.size(), 2) << "the scene reads the switch again each time";
    EXPECT_TRUE(vm.debugToolsVisible());

    QSignalSpy dot(&vm, &RoomSceneViewModel::mailboxRedDotChanged);
    vm.setMailboxRedDot(true);
    vm.setMailboxRedDot(true);
    EXPECT_EQ(dot.size(), 1);
}

TEST(RoomSceneViewModel, UploadedIconsLastUntilTheNextEntry)
{
    RoomSceneViewModel vm;
    QSignalSpy badge(&vm, &RoomSceneViewModel::cardBadgeIconPathChanged);
    QSignalSpy chat(&vm, &RoomSceneViewModel::chatIconPathChanged);
    QSignalSpy bg(&vm, &RoomSceneViewModel::cardBgIconPathChanged);
    vm.refreshIconPaths();
    EXPECT_EQ(badge.size() + chat.size() + bg.size(), 3) << "empty to default";
    EXPECT_EQ(vm.chatIconPath(), vm.defaultChatIconPath());
    vm.refreshIconPaths();
    EXPECT_EQ(badge.size() + chat.size() + bg.size(), 3);

    vm.setButtonIconPath(RoomSceneService::ButtonType(7), "file:///x.png");
    vm.setButtonIconPath(RoomSceneService::CardBadge, "file:///badge.png");
    EXPECT_EQ(badge.size(), 2);
    EXPECT_EQ(chat.size(), 1);
    EXPECT_EQ(vm.cardBadgeIconPath(), "file:///badge.png");

    vm.refreshIconPaths();
    EXPECT_EQ(vm.cardBadgeIconPath(), "qrc:/Lumiaro/resources/icon_room_vip.png");
}

TEST(RoomSceneViewModel, TheSceneCanCallItsActionsAndNothingThatWritesItsState)
{
    const QMetaObject& meta = RoomSceneViewModel::staticMetaObject;
    std::vector<std::string> callable;
    for (int index = meta.methodOffset(); index < meta.methodCount(); ++index) {
        const QMetaMethod method = meta.method(index);
        if (method.methodType() != QMetaMethod::Signal)
            callable.push_back(method.methodSignature().toStdString());
    }
    const std::vector<std::string> actions = {
        "exitScene()",
        "openSettings()",
        "switchRole()",
        "uploadButtonImage(int,QString)",
        "openFeedback()",
        "openMailbox()",
        "openPassport()",
        "openMemberCenter()",
        "reportHoverButtonExpose(int)",
        "reportHoverButtonClick(int)",
        "reportSettingBtnClick()",
        "reportFeedbackBtnClick()",
        "beginTitleBarDrag(double,double)",
        "updateTitleBarDrag(double,double)",
        "endTitleBarDrag()",
        "debugParam(QString,double)",
        "setDebugParam(QString,double)",
    };
    EXPECT_EQ(callable, actions);
    // They follow the 28 signals.
    EXPECT_EQ(meta.indexOfMethod("exitScene()") - meta.methodOffset(), 28);
}
