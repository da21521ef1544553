/*
 * Takes one signed-in user from the chat page to the room scene, over its computer, rights card
 * and mailbox, and back to the chat, keeping a picture at each stop. It works on the program's own
 * window manager, while control messages to the local server set up the chat history and later
 * empty the mailbox. The chat page and its row count are remembered before leaving and compared on
 * the return, which proves that the conversation was resumed and not opened anew.
 */
#include "Screens.h"

#include "app/links/RoomSceneLink.h"
#include "chat/input/ChatInputFrame.h"
#include "chat/input/ChatInputWidget.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/ChatMessageListView.h"
#include "chat/mainpage/ChatTopBar.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "commerce/CommerceService.h"
#include "core/config/UserConfig.h"
#include "mailbox/views/MailboxActionButtonWidget.h"
#include "mailbox/views/MailboxDetailWidget.h"
#include "mailbox/views/MailboxDialog.h"
#include "mailbox/views/MailboxListItem.h"
#include "mainwindow/MainWindowManager.h"
#include "proto/e_common.pb.h"
#include "roomscene/RoomScenePage.h"
#include "roomscene/RoomSceneViewModel.h"
#include "roomscene/page/RoomTopLeftBar.h"
#include "support/desktop/RealPointer.h"
#include "support/program/ProgramSession.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"
#include "ui/toast/ToastWidget.h"

#include <QInputMethodEvent>
#include <QJsonArray>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

using lumiaro::MainWindowManager;
using lumiaro::roomscene::RoomScenePage;

const QString kLin = QStringLiteral("Af1d04e04a3c44a1c390424542794072c");
constexpr int kEarlierMessages = 24;

using tour::keep;

/// Where the user sees the centre of the scene's item `name`.
QPoint globalCentreOf(const RoomScenePage* room, const char* name, QPointF within = {0.5, 0.5})
{
    // The scene must have loaded its root object before this is called. `within` is a share of the
    // item's size: {0.45, 0.4} on an item of 400 by 200 gives the local point (180, 80), which is
    // then mapped to the scene and on to the screen. An unknown name gives QPoint(), that is (0,
    // 0).
    QQuickWidget* scene = room->quickWidget();
    auto* item = scene->rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name));
    if (!item)
        return {};
    const QPointF local(item->width() * within.x(), item->height() * within.y());
    return scene->mapToGlobal(item->mapToScene(local).toPoint());
}

/// Opens the mailbox with the room's own button and waits for the server's list.
MailboxDialog* openMailbox(RealPointer& pointer, RoomScenePage* room)
{
    pointer.click(room->topLeftBar()->mailboxButton());
    MailboxDialog* mailbox = nullptr;
    const bool listed = test::waitUntil([&] {
        // Looked up again on each poll, because the dialog may not exist yet right after the
        // click. A dialog that is visible but still loading does not count, and a timeout gives
        // the caller null.
        mailbox = room->findChild<MailboxDialog*>(QString(), Qt::FindDirectChildrenOnly);
        return mailbox && mailbox->isVisible() && !mailbox->isListLoading();
    });
    return listed ? mailbox : nullptr;
}

void closeMailbox(RealPointer& pointer, RoomScenePage* room, MailboxDialog* mailbox)
{
    pointer.click(mailbox->closeButton());
    // Waits until the room has no such child any more, so the next openMailbox cannot pick up the
    // old dialog. The caller's pointer must not be used after this.
    EXPECT_TRUE(test::waitUntil(
        [&] { return !room->findChild<MailboxDialog*>(QString(), Qt::FindDirectChildrenOnly); }));
    // A toast still on the screen would get into the next picture, so it is given up to six
    // seconds to go.
    EXPECT_TRUE(
        test::waitUntil([] { return ToastWidget::current() == nullptr; }, std::chrono::seconds(6)));
}

}

TEST(TourOfTheRoom, TheRoomItsDesktopTheRightsCardAndTheMailboxThenTheSameChatAgain)
{
    ASSERT_TRUE(RealPointer::available());
    test::LocalServer server;
    test::startProgramSession(QStringLiteral("d-room"));
    ASSERT_TRUE(test::signIn(server).first);
    UserConfig::setCurrentAgentId(kLin);
    // A conversation longer than the page shows, as a regular user has.
    server.control("seed_history", {{"user", QString::fromLatin1(test::kDemoUser)},
                                    {"agent_id", kLin},
                                    {"count", kEarlierMessages}});
    lumiaro::linkRoomScene(test::programWindows(), test::programMailbox(), test::programRedDots(),
                           test::programAgents(), test::programCommerce());

    MainWindowManager& manager = test::programWindows();
    manager.setMainConnection(&test::programConnection());
    nexo::qz::common::ChatRoomInfo info;
    info.set_agent_id(kLin.toStdString());
    manager.openChatRoomWindow(info);
    auto* chat = qobject_cast<lumiaro::ChatMainPage*>(manager.chatPage());
    ASSERT_TRUE(chat);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(manager.hostWindow()));
    RealPointer pointer;
    // The mask lies over the page and takes the clicks meant for the text box, so it has to go
    // first. This also returns true when no mask comes, so the step suits a user who has already
    // seen it.
    ASSERT_TRUE(tour::passTheNoviceTutorial(pointer));
    // A conversation to come back to.
    QTextEdit* edit = chat->chatInput()->frame()->textEdit();
    pointer.click(edit);
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("你好"));
    QCoreApplication::sendEvent(edit, &typed);
    QPushButton* send = chat->chatInput()->frame()->sendButton();
    // A click on a disabled button does nothing, so the button has to react to the text first.
    ASSERT_TRUE(test::waitUntil([&] { return send->isEnabled(); }));
    pointer.click(send);
    const lumiaro::MessageListModel* messages = chat->viewModel()->messageModel();
    // The character's whole reply, not the user's own row before its first frame.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const int rows = messages->rowCount();
            // Also keeps messageAt from being asked for row -1 of an empty model.
            if (rows < 2)
                return false;
            // Right after sending, the last row is the user's own and the sender test fails; while
            // the reply is still arriving, the streaming test does.
            const lumiaro::ChatMessage& last = messages->messageAt(rows - 1);
            return last.sender == lumiaro::ChatMessageSender::Bot && !last.streaming
                   && !last.text.text().empty();
        },
        std::chrono::seconds(30)));
    test::runEventsFor(std::chrono::milliseconds(500));
    // Counted after the pause, so that a row added just behind the reply is included. The check at
    // the end of the test needs exactly this number.
    const int rows = messages->rowCount();
    pointer.click(chat->topBar()->homeButton());
    ASSERT_TRUE(test::waitUntil([&] {
        // While the chat page is still the current one the cast gives null and the wait goes on.
        // The root object is part of the condition because globalCentreOf looks its items up
        // there.
        auto* room = qobject_cast<RoomScenePage*>(manager.hostWindow()->currentPage());
        return room && room->quickWidget() && room->quickWidget()->rootObject();
    }));
    auto* room = qobject_cast<RoomScenePage*>(manager.hostWindow()->currentPage());
    test::runEventsFor(std::chrono::milliseconds(1500));
    keep("30-room-scene");

    // Only hovers the monitor; the click on the same spot comes at the end of the test and leads
    // back to the chat.
    pointer.moveTo(globalCentreOf(room, "computerDesktop", {0.45, 0.4}));
    test::runEventsFor(std::chrono::milliseconds(800));
    keep("31-room-computer-desktop");

    // The rights card with its member-center entry, which shows under the hovered badge.
    QQuickItem* card =
        room->quickWidget()->rootObject()->findChild<QQuickItem*>(QStringLiteral("userRightsCard"));
    ASSERT_TRUE(card);
    ASSERT_TRUE(test::waitUntil([&] { return card->isVisible(); }, std::chrono::seconds(10)))
        << "the signed-in user has a name";
    // The result is not asserted: after five seconds the card is pictured with whatever privilege
    // it shows.
    test::waitUntil([&] { return card->property("hasPrivilege").toBool(); },
                    std::chrono::seconds(5));
    pointer.moveTo(globalCentreOf(room, "userRightsCard", {0.3, 0.4}));
    test::runEventsFor(std::chrono::milliseconds(600));
    // A second move towards the lower right, while the card is already open from the first. On a
    // card of 200 by 100 the pointer goes from (60, 40) to (150, 62).
    pointer.moveTo(globalCentreOf(room, "userRightsCard", {0.75, 0.62}));
    test::runEventsFor(std::chrono::milliseconds(800));
    keep("32-room-rights-card");

    // The mailbox over the room, as its envelope button opens it: a reward to claim, then empty.
    MailboxDialog* mailbox = openMailbox(pointer, room);
    ASSERT_TRUE(mailbox);
    ASSERT_FALSE(mailbox->rows().isEmpty());
    pointer.click(mailbox->rows().first());
    ASSERT_TRUE(test::waitUntil([&] { return mailbox->detail() != nullptr; }));
    test::runEventsFor(std::chrono::milliseconds(500));
    keep("70-mailbox");
    MailboxActionButtonWidget* claim = mailbox->detail()->actionButton();
    // The button has to start as Claim, or a reward claimed earlier would satisfy the wait for
    // Claimed below without any effect of the click.
    ASSERT_EQ(claim->state, MailboxActionButtonWidget::ActionState::Claim);
    pointer.click(claim);
    ASSERT_TRUE(test::waitUntil(
        [&] { return claim->state == MailboxActionButtonWidget::ActionState::Claimed; }));
    test::runEventsFor(std::chrono::milliseconds(500));
    keep("71-mailbox-reward-claimed");
    closeMailbox(pointer, room, mailbox);
    // Emptied while no mailbox is open. The next openMailbox therefore finds a new dialog and
    // waits for that one's list.
    server.control("mailbox",
                   {{"user", QString::fromLatin1(test::kDemoUser)}, {"messages", QJsonArray()}});
    mailbox = openMailbox(pointer, room);
    ASSERT_TRUE(mailbox);
    test::runEventsFor(std::chrono::milliseconds(500));
    keep("72-mailbox-empty");
    closeMailbox(pointer, room, mailbox);

    // Continue chatting through the monitor's screen.
    pointer.clickAt(globalCentreOf(room, "computerDesktop", {0.45, 0.4}));
    // Compares the page itself and not just its type, so a second chat page would not pass.
    ASSERT_TRUE(test::waitUntil([&] { return manager.hostWindow()->currentPage() == chat; },
                                std::chrono::seconds(5)));
    EXPECT_EQ(manager.chatPage(), chat) << "the same chat page";
    // Still reads the model taken from the first visit. EXPECT is used so that the shutdown below
    // runs even when a comparison fails.
    EXPECT_EQ(messages->rowCount(), rows) << "the same conversation";
    // The manager belongs to the program session and not to this test, so its windows are closed
    // by hand. The page and model pointers above are not to be used after this.
    manager.shutdown();
}
