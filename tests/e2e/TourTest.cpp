/*
 * Plays a newcomer's whole first visit in one long test: sign-in with an invitation, onboarding,
 * the tutorial mask, then chat, message menu, push-to-talk and call, with a picture of each
 * screen. The fixture owns the local server and the pointer, and drives the program's shared
 * windows through clicks and typed text. The steps build on one another and cannot be reordered:
 * each leaves the program in the state that the next one waits for. The last step kills the
 * server, so nothing that needs it can follow.
 */
#include "Screens.h"

#include "app/links/SkinLink.h"
#include "app/session/SessionLink.h"
#include "chat/bubbles/MessageHoverMenu.h"
#include "chat/input/ChatInputFloatingLayer.h"
#include "chat/input/ChatInputFrame.h"
#include "chat/input/CurrentTypeButton.h"
#include "chat/input/TalkButton.h"
#include "chat/input/feedback/FeedbackDialog.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/ChatMessageListView.h"
#include "chat/mainpage/MessageMenuController.h"
#include "chat/mainpage/PageGuides.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "login/HiDpiCheckBox.h"
#include "login/LoginCoordinator.h"
#include "login/LoginWebDialog.h"
#include "login/LoginWindow.h"
#include "mainwindow/MainWindowManager.h"
#include "net/UserAuth.h"
#include "net/UserSession.h"
#include "onboarding/BotSelectionCard.h"
#include "onboarding/BotSelectionWindow.h"
#include "onboarding/OnboardingWindow.h"
#include "onboarding/passport/PassportInfoWidget.h"
#include "onboarding/passport/PassportWindow.h"
#include "onboarding/tutorial/TutorialWindow.h"
#include "pet/skin/DailySkinManager.h"
#include "sdk/services/ServiceSettings.h"
#include "support/desktop/RealPointer.h"
#include "support/desktop/WebElement.h"
#include "support/program/ProgramSession.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "ui/style/FontManager.h"
#include "ui/toast/ToastWidget.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

using lumiaro::ChatMainPage;
using lumiaro::ChatMessageSender;
using lumiaro::LoginWindow;
using lumiaro::MainWindowManager;
using lumiaro::login::Messenger;

/// A picture worth keeping has more than a background and a line of text.
constexpr int kFewestColours = 12;
/// A message much longer than the input box's one or two lines.
constexpr int kLongDraftLength = 200;

/// The visible top-level window the user looks at now: the active one, else the largest.
QWidget* frontWindow()
{
    // The active window wins whatever its size. Without one the areas decide: 1600 by 900 beats
    // 400 by 300, and on a tie the first one found stays. Toasts are left out, and with no window
    // at all the result is null, which `keep` reports as a failure.
    if (QWidget* active = QApplication::activeWindow())
        return active;
    QWidget* largest = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->inherits("ToastWidget"))
            continue;
        if (!largest || window->width() * window->height() > largest->width() * largest->height())
            largest = window;
    }
    return largest;
}

/// The visible top-level window of class `className`, if any.
QWidget* shownWindow(const char* className)
{
    // Goes by the class name, so the caller needs no header of that class; subclasses match too.
    // The first match is returned, in no promised order.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->inherits(className))
            return window;
    return nullptr;
}

/// The page the host window shows now, as `Page`.
template <typename Page>
Page* currentPage()
{
    // Null both without a host window and with a page of another type, so callers can poll it
    // while one page gives way to the next.
    const lumiaro::MainWindow* host = test::programWindows().hostWindow();
    return host ? qobject_cast<Page*>(host->currentPage()) : nullptr;
}

/// The last message of the room, when it is the character's and its reply has ended.
std::optional<lumiaro::ChatMessage> finishedReply(const ChatMainPage* room)
{
    // Empty for a room without messages, for the user's own row and for a reply that is still
    // streaming or has no text. The message is returned as a copy, so it stays valid when the
    // model changes.
    const lumiaro::MessageListModel* messages = room->viewModel()->messageModel();
    if (messages->rowCount() == 0)
        return std::nullopt;
    const lumiaro::ChatMessage& last = messages->messageAt(messages->rowCount() - 1);
    if (last.sender != ChatMessageSender::Bot || last.streaming || last.text.text().empty())
        return std::nullopt;
    return last;
}

// The members are built before the constructor's body runs, so the server exists when the program
// session starts. The destructor closes the program's windows before the members go, while the
// server object is still there.
class Tour : public testing::Test {
protected:
    Tour()
    {
        test::startProgramSession(QStringLiteral("d-tour"));
        // As in the program: the skins follow the session, so that the room shows the skin a
        // newcomer really gets, not the character's materials alone.
        static auto* skins = new lumiaro::botskin::DailySkinManager;
        // A static initialiser runs once per process, however many tests use the fixture, so the
        // link is not made twice. The comma expression only turns the call into a value to store.
        // The manager is not deleted, because the link made with the application outlasts a single
        // test.
        static const bool skinsLinked =
            (lumiaro::linkSkins(*QCoreApplication::instance(), test::programWindows(), *skins,
                                test::programLogin()),
             true);
        (void)skinsLinked;
        // Outside the static part, so each new fixture hands the manager to the windows again.
        test::programWindows().setSkins(*skins);
    }

    ~Tour() override { test::programWindows().shutdown(); }

    /// Saves the screen while `window` shows as `name`, checks that it is a real picture and
    /// returns it.
    QImage keep(const QWidget* window, const char* name)
    {
        // `window` is only checked for being visible; the picture is of the whole screen. The
        // checks are EXPECTs, so one poor picture does not end the tour.
        EXPECT_TRUE(window && window->isVisible()) << name;
        const QImage picture = tour::shoot(QString::fromLatin1(name));
        EXPECT_FALSE(picture.isNull()) << name;
        EXPECT_GE(tour::distinctColours(picture), kFewestColours) << name << " looks blank";
        return picture;
    }

    /// A translucent pop-up's outermost corner shows what lies under it, not black.
    static void expectSeeThroughCorner(const QImage& screen, const QWidget* popup, const char* name)
    {
        ASSERT_TRUE(popup && popup->isVisible()) << name;
        // The popup must be a top-level window, as only then is its geometry in screen
        // coordinates.
        const QPoint corner = popup->geometry().topLeft();
        // `shownAt` gives 0 for a point outside the picture. An opaque black pixel is 0xFF000000,
        // so it gets past this line and is caught by the darkness check below, where (10, 10, 10)
        // counts as black and (10, 10, 30) does not.
        ASSERT_NE(tour::shownAt(screen, corner), QRgb(0)) << name << " lies off the screen";
        EXPECT_FALSE(tour::looksBlack(tour::shownAt(screen, corner)))
            << name << "'s corner is black at " << corner.x() << "," << corner.y();
    }

    // The steps return void because the ASSERT macros can only be used in functions that do.
    void walkThroughOnboarding();
    void walkThroughTheTutorialMask(ChatMainPage* room);
    void chatInTheRoom();

    test::LocalServer server;
    RealPointer pointer;
};

TEST_F(Tour, EveryScreenFromSignInOnShowsAPicture)
{
    ASSERT_TRUE(RealPointer::available());
    test::programLogin().triggerLogin();
    LoginWindow* page = test::programLogin().loginWindow();
    ASSERT_TRUE(page);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page->window()));
    keep(page->window(), "01-login");

    pointer.click(test::child<HiDpiCheckBox>(page, "checkAgreement"));
    pointer.click(test::child<QPushButton>(page, "buttonRefreshYQ"));
    ASSERT_TRUE(test::waitUntil([&] { return page->oauthDialog(Messenger::YQ) != nullptr; }));
    LoginWebDialog* dialog = page->oauthDialog(Messenger::YQ);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const QPoint link = test::webElementCentre(dialog->webView(), test::kUninvitedUser);
    ASSERT_FALSE(link.isNull()) << "the sign-in page never listed its users";
    keep(dialog, "02-sign-in-page");

    // A newcomer who was not invited yet.
    QSignalSpy success(page, &LoginWindow::loginSuccess);
    // The success spy already exists at this click, so a signal cannot slip by between the sign-in
    // page and the invitation.
    pointer.clickAt(link);
    ASSERT_TRUE(test::waitUntil([&] { return page->isInvitationPageShowing(); }));
    auto* input = test::child<QLineEdit>(page, "lineEditInviteCode");
    ASSERT_TRUE(test::waitUntil([&] {
        // The invitation form is visible while it is still sliding in; it has arrived when its
        // position in its parent is (0, 0).
        return input->isVisible()
               && test::child<QWidget>(page, "loginInvitationWidget")->pos().isNull();
    }));
    keep(page->window(), "03-invitation");

    // The click gives the field the focus, which the typed characters need to land in it.
    pointer.click(input);
    pointer.type(test::kInvitationCode);
    pointer.click(test::child<QPushButton>(page, "buttonInviteConfirm"));
    ASSERT_TRUE(test::waitUntil([&] { return !success.isEmpty(); }));
    // From here on the login window is gone, and `page` and the fields found in it must not be
    // touched.
    ASSERT_TRUE(test::waitUntil([] { return test::programLogin().loginWindow() == nullptr; }));
    // Waits for the last toast to go, so that it is not in the first onboarding picture.
    ASSERT_TRUE(test::waitUntil([] { return ToastWidget::current() == nullptr; }));
    walkThroughOnboarding();
    chatInTheRoom();
}

// Goes through the tutorial pages, the passport form and the choice of a character. The first two
// are inner pages of one onboarding window, while the choice is a page of the host window itself,
// which is why they are looked up in different ways.
void Tour::walkThroughOnboarding()
{
    ASSERT_TRUE(test::waitUntil([] { return currentPage<OnboardingWindow>() != nullptr; }));
    auto* onboarding = currentPage<OnboardingWindow>();
    auto* tutorial = qobject_cast<TutorialWindow*>(onboarding->currentPage());
    ASSERT_TRUE(tutorial);
    keep(frontWindow(), "04-tutorial-first");
    pointer.click(tutorial->rightZone());
    ASSERT_TRUE(
        test::waitUntil([&] { return tutorial->currentIndex() == 1 && !tutorial->isSliding(); }));
    keep(frontWindow(), "05-tutorial-last");
    pointer.click(tutorial->finishButton());

    ASSERT_TRUE(test::waitUntil(
        [&] { return qobject_cast<PassportWindow*>(onboarding->currentPage()) != nullptr; }));
    PassportInfoWidget* passport = qobject_cast<PassportWindow*>(onboarding->currentPage())->card();
    pointer.click(passport->nicknameField());
    // Selects what the field already holds, so that the typed name replaces it and is not added to
    // it.
    passport->nicknameField()->selectAll();
    pointer.type(QStringLiteral("Mika"));
    pointer.click(passport->genderButton(PassportInfoWidget::Female));
    // Checked at once and without a wait: with the name and the gender given, the form has to be
    // complete.
    ASSERT_TRUE(passport->confirmButton()->isEnabled());
    keep(frontWindow(), "06-passport");
    pointer.click(passport->confirmButton());

    ASSERT_TRUE(test::waitUntil([] { return currentPage<BotSelectionWindow>() != nullptr; }));
    auto* selection = currentPage<BotSelectionWindow>();
    // The window can show before its cards have come, and `first()` needs a list that is not
    // empty.
    ASSERT_TRUE(test::waitUntil([&] { return selection->cards().size() == 4; }));
    // The card under the pointer lights up.
    BotSelectionCard* first = selection->cards().first();
    // Halfway across and a quarter of the way down the card: (100, 100) on one of 200 by 400.
    pointer.moveTo(first->mapToGlobal(QPoint(first->width() / 2, first->height() / 4)));
    ASSERT_TRUE(test::waitUntil([&] { return first->isHovered(); }));
    keep(frontWindow(), "07-character-selection");
    pointer.click(selection->cards().first()->useButton());
}

/// A newcomer's first room: the mask lights up the games card, then the abilities, one click
/// after the other, and is gone for good after the last.
void Tour::walkThroughTheTutorialMask(ChatMainPage* room)
{
    ASSERT_TRUE(test::waitUntil([&] { return room->guides()->noviceMask() != nullptr; }));
    NoviceTutorialMask* mask = room->guides()->noviceMask();
    // A click during the fade only finishes the fade, so each click waits for the mask to be
    // still; otherwise the steps would fall out of count.
    ASSERT_TRUE(test::waitUntil([&] { return !mask->isAnimating(); }));
    keep(frontWindow(), "13-tutorial-mask-games");
    pointer.click(mask);
    // Steps count from 0, so 1 is the second one.
    ASSERT_TRUE(test::waitUntil([&] { return mask->currentStep() == 1 && !mask->isAnimating(); }));
    keep(frontWindow(), "14-tutorial-mask-abilities");
    pointer.click(mask);
    // The page drops its mask after the last click, so `mask` must not be used any more.
    ASSERT_TRUE(test::waitUntil([&] { return room->guides()->noviceMask() == nullptr; }));
}

// Runs through the room's functions in one conversation. The text box and the send and call
// buttons are looked up once and used again, so each part closes what it opened and waits until
// the input is usable again.
void Tour::chatInTheRoom()
{
    ASSERT_TRUE(test::waitUntil([] { return currentPage<ChatMainPage>() != nullptr; }));
    ChatMainPage* room = currentPage<ChatMainPage>();
    // The page can be there before its room has an id, so nothing is typed until the id has come.
    ASSERT_TRUE(
        test::waitUntil([&] { return !room->viewModel()->roomInfo().chat_room_id().empty(); }));
    walkThroughTheTutorialMask(room);
    QTextEdit* edit = room->chatInput()->frame()->textEdit();
    pointer.click(edit);
    // Chinese arrives as an input method hands it over.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("  你好 "));
    QCoreApplication::sendEvent(edit, &typed);
    QPushButton* send = room->chatInput()->frame()->sendButton();
    // The text has blanks on both sides of the words, and the button has to become enabled all the
    // same.
    ASSERT_TRUE(test::waitUntil([&] { return send->isEnabled(); }));
    pointer.click(send);
    ASSERT_TRUE(
        test::waitUntil([&] { return finishedReply(room).has_value(); }, std::chrono::seconds(30)));
    // The newcomer's first skin is the character's default one, applied once its list came.
    ASSERT_TRUE(test::waitUntil(
        [] { return !test::programWindows().skins().currentSkin().id().isEmpty(); }));
    keep(frontWindow(), "08-room-reply");

    // The message menu opens with a right click over the character's bubble.
    lumiaro::ChatMessageListView* list = room->messageList();
    const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
    const QRect bubble = list->visualRect(last);
    // The row's rectangle is in the viewport's coordinates. The point is 60 pixels in from its
    // left edge, on the character's bubble: a row that starts at 0 with its middle at 300 gives
    // (60, 300).
    pointer.moveTo(list->viewport()->mapToGlobal(QPoint(bubble.left() + 60, bubble.center().y())));
    // Button 3 is the right one. xdotool clicks wherever the pointer stands, so the move above has
    // to come first; execute returns only when the click has been sent.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("3")});
    lumiaro::MessageHoverMenu* menu = room->messageMenu()->menu();
    ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }));
    // The corner is read from the very picture that was kept, and its place from the menu, which
    // therefore has to be still open.
    expectSeeThroughCorner(keep(frontWindow(), "09-message-menu"), menu, "the message menu");

    QWidget* dislike = nullptr;
    for (QWidget* item : menu->findChildren<QWidget*>(QStringLiteral("hoverMenuItem"))) {
        // The items share one object name, so the action stored in a property tells them apart.
        if (item->property("_menuAction").toInt() == int(lumiaro::MenuAction::Dislike))
            dislike = item;
    }
    ASSERT_TRUE(dislike) << "a reply can be disliked";
    pointer.click(dislike);
    ASSERT_TRUE(test::waitUntil([&] {
        auto* dialog = room->findChild<lumiaro::FeedbackDialog*>();
        return dialog && dialog->isVisible();
    }));
    keep(frontWindow(), "10-feedback-dialog");
    // Closed again, so that the dialog does not lie over the input box in the next step.
    room->findChild<lumiaro::FeedbackDialog*>()->close();

    // Push-to-talk while the talk button is held.
    QWidget* talk = room->chatInput()->frame()->talkButton();
    ASSERT_TRUE(talk && talk->isVisible());
    pointer.moveTo(talk->mapToGlobal(talk->rect().center()));
    pointer.press();
    // The button stays down through this pause, the picture and the corner check, since the hint
    // has to be visible for all of them; the release comes after.
    test::runEventsFor(std::chrono::milliseconds(1200));
    const QImage talking = keep(frontWindow(), "11-push-to-talk");
    expectSeeThroughCorner(talking, shownWindow("HoverHintBubbleLabel"), "the talk button's hint");
    pointer.release();
    // The text box being enabled again is the sign that talking has ended.
    ASSERT_TRUE(test::waitUntil([&] { return edit->isEnabled(); }));

    QWidget* call = room->chatInput()->floatingLayer()->callButton();
    pointer.click(call);
    ASSERT_TRUE(test::waitUntil([&] { return room->isCallActive(); }));
    test::runEventsFor(std::chrono::milliseconds(800));
    keep(frontWindow(), "12-call");
    // The same button starts and ends a call, so a click before the call was active could be taken
    // for the wrong one of the two.
    pointer.click(call);
    ASSERT_TRUE(test::waitUntil([&] { return !room->isCallActive(); }));

    // A long draft: the box shows the caret's line whole, not a sliver of the line above.
    ASSERT_TRUE(test::waitUntil([&] { return edit->isVisible() && edit->isEnabled(); }));
    pointer.click(edit);
    QInputMethodEvent draft;
    QString longDraft;
    // A sentence with a one-digit number has 21 characters, so nine make 189 and the tenth, with
    // 22, brings the draft to 211. The cut below then leaves exactly 200.
    for (int sentence = 1; longDraft.size() < kLongDraftLength; ++sentence)
        longDraft += QStringLiteral("第%1句：今晚一起打排位吗？你帮我看看出装。").arg(sentence);
    draft.setCommitString(longDraft.left(kLongDraftLength));
    QCoreApplication::sendEvent(edit, &draft);
    // Moves the pointer off the input box, so that nothing lit by hovering there is in the
    // picture.
    pointer.moveTo(room->mapToGlobal(QPoint(room->width() / 2, room->height() / 3)));
    test::runEventsFor(std::chrono::milliseconds(400));
    // True only when the whole caret rectangle lies inside the viewport, so a caret line that is
    // cut off fails.
    ASSERT_TRUE(edit->viewport()->rect().contains(edit->cursorRect()));
    keep(frontWindow(), "18-long-draft");

    // A call whose server is gone says so and hangs up.
    server.kill();
    pointer.click(call);
    ASSERT_TRUE(test::waitUntil(
        [] {
            const ToastWidget* toast = ToastWidget::current();
            // Compares the full text, so a toast about something else does not end the wait.
            return toast && toast->text() == QStringLiteral("通话连接失败，请检查网络后重试");
        },
        std::chrono::seconds(20)));
    keep(frontWindow(), "19-call-without-server");
    // The message can come before the call is taken down, so the hang-up gets a wait of its own.
    EXPECT_TRUE(test::waitUntil([&] { return !room->isCallActive(); }));
}

}
