/*
 * Follows the message menu from the choice of its actions to what reaches the room. MenuFixture
 * puts four rows into a real list and builds the controller over them, with Room recording
 * requests instead of carrying them out. A test opens the menu with showAt(), triggers an action
 * through handleAction() or a press in the menu's window, and may move rows or delete the
 * controller before the action is finished. Delayed steps need the event loop, so the tests wait
 * with it running and shorten the delays through kQuickMenu.
 */
#include "TestMessages.h"
#include "account/AgentInfoManager.h"

#include "chat/bubbles/BubbleDelegate.h"
#include "chat/bubbles/MessageHoverMenu.h"
#include "chat/mainpage/ChatMessageListView.h"
#include "chat/mainpage/MessageMenuController.h"
#include "chat/model/MessageListModel.h"
#include "support/server/Wait.h"
#include "ui/cache/BubblePixmapCache.h"
#include "ui/files/FilePicker.h"
#include "ui/toast/ToastWidget.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using chatpage_test::TestMessages;
using lumiaro::ChatMessage;
using lumiaro::ChatMessageSender;
using lumiaro::MenuAction;
using lumiaro::chatpage::menuChoiceFor;
using lumiaro::chatpage::MessageActionTarget;
using lumiaro::chatpage::MessageMenuController;

namespace {

// Nothing is removed from or rated in the message model, so a recorded row can still be looked up
// there afterwards, and a test that needs a changed rating has to store it itself.
struct Room : MessageActionTarget {
    QString agentId() const override { return "agent-1"; }
    QString chatRoomId() const override { return "room-1"; }
    bool toggleFeedback(qint64 elementMsgId, MenuAction action) override
    {
        toggled.append({elementMsgId, action});
        return true;
    }
    // Only the id is kept. The reasons and the free text are dropped, so they cannot be checked
    // through this class.
    void submitFeedbackDetail(qint64 elementMsgId, const QStringList&, const QString&) override
    {
        submitted.append(elementMsgId);
    }
    void deleteMessageAtRow(int row, std::function<void()> onSuccess,
                            std::function<void(int, QString)>) override
    {
        deletedRows.append(row);
        // Success is reported before the call returns, and without testing the callback, so the
        // caller has to pass one that can be called. The failure callback is never used.
        onSuccess();
    }

    QList<std::pair<qint64, MenuAction>> toggled;
    QList<qint64> submitted;
    QList<int> deletedRows;
};

// Takes a copy, so the caller's message stays unrated. In the cases below 4 shows as a like and 1
// as a dislike.
ChatMessage withRating(ChatMessage message, int rating)
{
    message.feedbackRating = rating;
    return message;
}

// The id is fixed at 77, and the saving test names its message by that number.
ChatMessage picture(ChatMessageSender sender, qint32 type)
{
    ChatMessage message = TestMessages::text(77, {}, sender);
    message.msgType = type;
    return message;
}

/// Answers the save dialog with `answer`, running `whileOpen` as if during the dialog.
struct SavePicker : FilePicker {
    QString answer;
    std::function<void()> whileOpen;

    SavePicker() { install(this); }
    ~SavePicker() override { install(nullptr); }
    QString openFile(const Request&) override { return {}; }
    QString chooseFolder(const Request&) override { return {}; }
    QString saveFile(const Request&) override
    {
        // Runs inside saveFile(), while the code that asked for the path is still on the stack.
        // That lets a test destroy the controller in the middle of its own action. An unset
        // function is skipped.
        if (whileOpen)
            whileOpen();
        return answer;
    }
};

/// The menu's delays, short; the dialog still comes well after the menu has closed.
constexpr MessageMenuController::Timings kQuickMenu{
    .outsideClickGraceMs = 40, .dislikeMenuCloseMs = 20, .dislikeDialogMs = 150};

/// A real list with the bubble delegate and the message menu, over the message model.
struct MenuFixture {
    MenuFixture()
    {
        page.resize(1920, 1080);
        view = new lumiaro::ChatMessageListView(&page);
        view->setGeometry(1240, 135, 600, 640);
        view->setModel(&messages);
        delegate = new lumiaro::BubbleDelegate(&page);
        view->setItemDelegate(delegate);
        // Gives row 0 the reply 11, row 1 a system line, row 2 the user's text with id 0 and row 3
        // the reply 12. The tests use these row numbers, so another row in between would shift
        // them.
        messages.upsertMessage(TestMessages::text(11, "第一条回复"));
        messages.appendSystemMessage("系统提示");
        messages.upsertMessage(TestMessages::text(0, "我说的话", ChatMessageSender::User));
        messages.upsertMessage(TestMessages::text(12, "第二条回复"));
        controller = new MessageMenuController(&page, view, delegate, &messages, &room, agents);
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    }

    // In viewport coordinates, the ones showAt() is called with. It works from the current layout,
    // so the centre must be asked for again once rows have moved.
    QPoint bubbleCentre(int row) const
    {
        QStyleOptionViewItem option;
        option.widget = view->viewport();
        option.rect = view->visualRect(messages.index(row, 0));
        return delegate->bubbleRect(option, messages.index(row, 0)).center();
    }

    QWidget page;
    lumiaro::MessageListModel messages;
    lumiaro::ChatMessageListView* view;
    lumiaro::BubbleDelegate* delegate;
    Room room;
    AgentInfoManager agents;
    MessageMenuController* controller;
};

}

// menuChoiceFor() needs only the message, so no list is built. Copy and delete are in all the
// cases, the two ratings only for replies, and saving only for pictures and stickers.
TEST(ChatMessageMenu, OffersWhatSuitsTheMessage)
{
    using A = MenuAction;
    const struct {
        const char* what;
        ChatMessage message;
        QList<MenuAction> actions;
        QSet<MenuAction> active;
    } cases[] = {
        {"a liked reply",
         withRating(TestMessages::text(1, "好"), 4),
         {A::Like, A::Dislike, A::Copy, A::Delete},
         {A::Like}},
        {"a disliked reply",
         withRating(TestMessages::text(1, "好"), 1),
         {A::Like, A::Dislike, A::Copy, A::Delete},
         {A::Dislike}},
        {"the user's text",
         TestMessages::text(0, "嗨", ChatMessageSender::User),
         {A::Copy, A::Delete},
         {}},
        {"the user's picture",
         picture(ChatMessageSender::User, 3),
         {A::Copy, A::SaveAs, A::Delete},
         {}},
        {"a reply's sticker",
         picture(ChatMessageSender::Bot, 4),
         {A::Like, A::Dislike, A::Copy, A::SaveAs, A::Delete},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto choice = menuChoiceFor(c.message);
        // The actions are compared as a list, so their order counts; the active ones are a set,
        // where it does not.
        EXPECT_EQ(choice.actions, c.actions);
        EXPECT_EQ(choice.active, c.active);
    }
}

TEST(ChatMessageMenu, OpensOnlyOverTheBubbleOfAMessage)
{
    MenuFixture f;
    EXPECT_TRUE(f.controller->showAt(f.bubbleCentre(0)));
    EXPECT_TRUE(f.controller->menu()->isVisible());
    EXPECT_EQ(f.controller->menu()->elementMsgId(), 11);

    const QRect systemRow = f.view->visualRect(f.messages.index(1, 0));
    // A refused point must also close a menu that is still open. The one opened over row 0 has to
    // be gone after this call.
    EXPECT_FALSE(f.controller->showAt(systemRow.center()));
    EXPECT_FALSE(f.controller->menu()->isVisible());

    const QRect replyRow = f.view->visualRect(f.messages.index(3, 0));
    // Two pixels from the right edge is still on the reply's row but beside its bubble, so being
    // on the row is not enough.
    EXPECT_FALSE(f.controller->showAt({replyRow.right() - 2, replyRow.center().y()}));
    EXPECT_FALSE(f.controller->menu()->isVisible());
}

// Message 12 starts in row 3, and two older messages in front move it to row 5. A remembered row 3
// would by then mean the system line, so the check reads the id found at the recorded row.
TEST(ChatMessageMenu, DeleteActsOnTheMessageItWasOpenedForAfterRowsMoved)
{
    MenuFixture f;
    ASSERT_TRUE(f.controller->showAt(f.bubbleCentre(3)));
    // Only asks the question; the room hears of the deletion when confirmBtn is pressed.
    f.controller->handleAction(MenuAction::Delete, f.controller->menu()->elementMsgId());
    auto* confirm = f.page.findChild<QWidget*>("confirmBtn");
    ASSERT_NE(confirm, nullptr);

    // Older history arrives while the question is open.
    f.messages.prependMessages({TestMessages::text(1, "更早"), TestMessages::text(2, "更早的")});
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_EQ(f.room.deletedRows.size(), 1);
    EXPECT_EQ(f.messages.index(f.room.deletedRows[0], 0).data(lumiaro::ElementMsgIdRole), 12);
}

TEST(ChatMessageMenu, TheDeleteQuestionGoesWithThePageItWasAskedFor)
{
    MenuFixture f;
    ASSERT_TRUE(f.controller->showAt(f.bubbleCentre(3)));
    f.controller->handleAction(MenuAction::Delete, f.controller->menu()->elementMsgId());
    QPointer<QWidget> confirm = f.page.findChild<QWidget*>("confirmBtn");
    ASSERT_TRUE(confirm && confirm->isVisible());

    // The page goes (another character's page takes its place in the window).
    delete f.controller;
    // Right after the delete the question may be destroyed already or merely hidden until its
    // deletion is handled, and both are accepted. The wait after it then requires the button to be
    // gone.
    EXPECT_TRUE(!confirm || !confirm->isVisible());
    EXPECT_TRUE(test::waitUntil([&] { return confirm.isNull(); }));
    EXPECT_TRUE(f.room.deletedRows.isEmpty());
}

// The user's text has id 0, which names no message, so its row has to be tracked instead: one
// message put in front turns row 2 into row 3.
TEST(ChatMessageMenu, DeleteOfAMessageWithoutAnIdFollowsItsRow)
{
    MenuFixture f;
    ASSERT_TRUE(f.controller->showAt(f.bubbleCentre(2)));
    f.controller->handleAction(MenuAction::Delete, f.controller->menu()->elementMsgId());
    f.messages.prependMessages({TestMessages::text(1, "更早")});
    auto* confirm = f.page.findChild<QWidget*>("confirmBtn");
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(f.room.deletedRows, QList<int>{3});
}

TEST(ChatMessageMenu, DislikeAsksForReasonsOnceAndOnlyWhenNotYetDisliked)
{
    MenuFixture f;
    int dialogs = 0;
    std::function<void(QStringList, QString)> submit;
    // Replaces the real dialog. It counts the openings and keeps the submit callback, so that the
    // test can answer after the rows have moved.
    f.controller->setFeedbackDialogOpener([&](QWidget*, auto onSubmit) {
        ++dialogs;
        submit = std::move(onSubmit);
    });
    f.controller->setTimings(kQuickMenu);
    ASSERT_TRUE(f.controller->showAt(f.bubbleCentre(3)));
    f.controller->handleAction(MenuAction::Dislike, 12);
    EXPECT_EQ(f.controller->menu()->activeActions(), QSet<MenuAction>{MenuAction::Dislike});
    // The steps come in order: the mark at once, the closing of the menu after 20 ms, the dialog
    // at 150 ms. A count of 0 when the menu has gone shows that the dialog does not open together
    // with the closing.
    EXPECT_TRUE(test::waitUntil([&] { return !f.controller->menu()->isVisible(); }));
    EXPECT_EQ(dialogs, 0);
    ASSERT_TRUE(test::waitUntil([&] { return dialogs == 1; }));

    // The reasons go to the same message even after rows moved.
    f.messages.prependMessages({TestMessages::text(1, "更早")});
    submit({"答非所问"}, "再想想");
    EXPECT_EQ(f.room.submitted, QList<qint64>{12});

    // Room leaves the model alone, so the rating of a disliked message is stored here by hand
    // before the second press.
    ChatMessage disliked = withRating(TestMessages::text(12, "第二条回复"), 1);
    f.messages.upsertMessage(disliked);
    f.controller->handleAction(MenuAction::Dislike, 12);
    // Waits 150 + 50 = 200 ms, past the moment a second dialog would have opened. Both presses
    // still reach the room as toggles.
    test::runEventsFor(std::chrono::milliseconds(kQuickMenu.dislikeDialogMs + 50));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(f.room.toggled.size(), 2);
}

TEST(ChatMessageMenu, APressOnTheMenuItselfActsOnItsMessageEvenLongAfterItOpened)
{
    MenuFixture f;
    f.controller->setTimings(kQuickMenu);
    ASSERT_TRUE(f.controller->showAt(f.bubbleCentre(3)));
    lumiaro::MessageHoverMenu* menu = f.controller->menu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // Waits 40 + 50 = 90 ms, so the grace time has run out. From then on a press on the menu must
    // still not be taken for one outside it, or the menu would close without acting.
    test::runEventsFor(std::chrono::milliseconds(kQuickMenu.outsideClickGraceMs + 50));
    QWidget* like = nullptr;
    for (QWidget* item : menu->findChildren<QWidget*>("hoverMenuItem")) {
        if (item->property("_menuAction").toInt() == int(MenuAction::Like))
            like = item;
    }
    ASSERT_TRUE(like);
    // Through the menu's window, as the desktop delivers a press: the window sees it first.
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {},
                      like->mapTo(menu, like->rect().center()));
    EXPECT_EQ(f.room.toggled, (QList<std::pair<qint64, MenuAction>>{{12, MenuAction::Like}}));
}

TEST(ChatMessageMenu, SavingAPictureWhileThePageGoesStillSavesIt)
{
    MenuFixture f;
    ChatMessage shown = picture(ChatMessageSender::Bot, 3);
    shown.image.set_image_url("https://pictures.test/menu-save.png");
    // Cached beforehand under the message's address, so that the save has a picture to write.
    f.messages.upsertMessage(shown);
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    BubblePixmapCache::instance().insert("https://pictures.test/menu-save.png", pixmap, pixmap);

    QTemporaryDir folder;
    SavePicker picker;
    picker.answer = folder.filePath("saved.png");
    // The page, and the menu with it, goes while the dialog is open.
    QPointer<MessageMenuController> controller = f.controller;
    // handleAction() is still running when this deletes its object, so whatever it does after the
    // dialog must not touch the controller without checking that it lives.
    picker.whileOpen = [&controller] { delete controller.data(); };
    controller->handleAction(MenuAction::SaveAs, 77);
    EXPECT_TRUE(controller.isNull());
    EXPECT_TRUE(QFile::exists(picker.answer));
    // Nothing is told in the name of a menu that went.
    const ToastWidget* toast = ToastWidget::current();
    // There may be no toast or one with another text; only the message about a saved picture is
    // ruled out.
    EXPECT_TRUE(!toast || toast->text() != QStringLiteral("图片已保存"));
}
