/*
 * Drives the program's sign-in end to end against a local server, with the desktop's own pointer
 * and keyboard, and checks both the windows on screen and the requests the server recorded. The
 * LoginFlow fixture starts a program session for a case and shuts its windows down afterwards; its
 * helpers build on each other, from opening the login page to signing in, reaching the character
 * selection and entering a room. Effects that arrive later are waited for before they are checked.
 * The restart cases run this same executable again in the same profile, and LoginRestart checks
 * there what the second start finds.
 */
#include "account/AgentInfoManager.h"
#include "account/UserDatabaseManager.h"
#include "account/UserFolders.h"
#include "app/launch/AppLaunchReporter.h"
#include "app/links/NavRouter.h"
#include "app/links/OpenNavUrl.h"
#include "app/links/RoomSceneLink.h"
#include "app/session/LoginLink.h"
#include "app/session/SessionLink.h"
#include "chat/input/ChatInputFrame.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/PageGuides.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "commerce/CommerceService.h"
#include "core/config/GlobalConfig.h"
#include "core/config/QvstConfig.h"
#include "core/config/QvstStore.h"
#include "core/config/UserConfig.h"
#include "login/HiDpiCheckBox.h"
#include "login/LoginCoordinator.h"
#include "login/LoginWebDialog.h"
#include "login/LoginWindow.h"
#include "mainwindow/MainWindowManager.h"
#include "net/ResultCodes.h"
#include "net/SessionStore.h"
#include "net/UserAuth.h"
#include "net/UserSession.h"
#include "onboarding/BotSelectionCard.h"
#include "onboarding/BotSelectionWindow.h"
#include "onboarding/OnboardingWindow.h"
#include "onboarding/passport/PassportInfoWidget.h"
#include "onboarding/passport/PassportWindow.h"
#include "onboarding/tutorial/TutorialWindow.h"
#include "platform/Folders.h"
#include "proto/e_common.pb.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"
#include "roomscene/RoomScenePage.h"
#include "sdk/pharox/PharoxClient.h"
#include "sdk/services/AppFolders.h"
#include "sdk/services/ServiceSettings.h"
#include "settings/dialog/SettingsDialog.h"
#include "support/BetweenTests.h"
#include "support/BuildFolders.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"
#include "support/desktop/InputArrival.h"
#include "support/desktop/WebElement.h"
#include "support/program/ProgramSession.h"
#include "support/server/LocalServer.h"
#include "support/server/Paths.h"
#include "support/server/Wait.h"
#include "ui/dialogs/BaseDialog.h"
#include "ui/guide/NoviceTutorialMask.h"
#include "ui/style/FontManager.h"
#include "ui/toast/ToastWidget.h"
#include "ui/web/WebView2Widget.h"
#include "ui/window/WindowBase.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>

namespace {

using lumiaro::ChatMainPage;
using lumiaro::LoginCoordinator;
using lumiaro::LoginWindow;
using lumiaro::MainWindow;
using lumiaro::MainWindowManager;
using lumiaro::NavRouter;
using lumiaro::WindowBase;
using lumiaro::login::Messenger;
namespace common = nexo::qz::common;

// Environment variable that hands the private root folder to the second process. Its presence
// alone keeps freshStart from forgetting the profile, so it must not be set for an ordinary run.
constexpr char kRestartFolders[] = "LUMIARO_LOGIN_TEST_FOLDERS";

// Each case starts as a new process in a profile with nobody remembered; the second start of a
// restart test keeps the profile it was given.
const test::BetweenTests freshStart{[] {
    if (!qEnvironmentVariableIsSet(kRestartFolders))
        test::forgetTheLastRun();
}};

// The longer limit, for waits that span a whole sign-in, a streamed reply or a window first coming
// onto the screen. Other waits leave the limit out and take the default of waitUntil.
constexpr auto kPatience = std::chrono::seconds(60);
// Environment variable naming the outcome the second start checks for: "room", "signed_in", or any
// other value for the login page.
constexpr char kRestartExpects[] = "LUMIARO_LOGIN_TEST_EXPECTS";

/// The desktop's own pointer and keyboard, as a user's.
void xdotool(const QStringList& arguments)
{
    // execute() blocks until xdotool ends and gives its exit code, or a negative number if it
    // could not start or crashed, so a machine without the tool fails here. An ASSERT_ inside a
    // helper returns from that helper alone: a caller that cannot go on after a failure has to
    // wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString();
}

// The X server hands the events on in its own time: each of these returns once they have arrived.

void clickAt(QPoint global)
{
    xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())});
    // The button may go down only once the pointer is known to be on the target; a click sent
    // earlier could land at the old position.
    ASSERT_TRUE(test::waitUntil([&] { return QCursor::pos() == global; }));
    // Created before the click is sent, so that the release cannot arrive while nobody is
    // counting. type() and press() keep the same order.
    InputArrival arrival;
    xdotool({"click", "1"});
    ASSERT_TRUE(test::waitUntil([&] { return arrival.buttonReleases() >= 1; }));
}

void click(QWidget* widget)
{
    ASSERT_TRUE(widget && widget->isVisible());
    // A window that the X server has not put on the screen yet takes no click: the click would
    // land on whatever is beneath it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget->window(),
                                             int(std::chrono::milliseconds(kPatience).count())));
    // Aims at the middle of the widget in screen coordinates. The click goes through the X server,
    // so whatever lies on top at that point receives it, just as for a user; a widget that is
    // covered there fails the test that clicks it.
    clickAt(widget->mapToGlobal(widget->rect().center()));
}

void type(const QString& text)
{
    InputArrival arrival;
    xdotool({"type", "--delay", "30", text});
    // One release is expected for each UTF-16 unit of the text, so "  WRONG " waits for 8 of them,
    // spaces included. This fits text whose characters are one key stroke each; Chinese text goes
    // in through QInputMethodEvent instead.
    ASSERT_TRUE(test::waitUntil([&] { return arrival.characterReleases() >= text.size(); }));
}

/// `keys` as xdotool names them, "ctrl+a" or "space".
void press(const QString& keys)
{
    InputArrival arrival;
    xdotool({"key", keys});
    // Each key of a combination is released on its own: "ctrl+a" splits into two parts and waits
    // for two releases, "space" for one.
    ASSERT_TRUE(test::waitUntil([&] { return arrival.keyReleases() >= keys.split(u'+').size(); }));
}

/// The host window as the user sees it, for the screenshots folder when one is named.
void screenshot(const char* name)
{
    const QByteArray folder = qgetenv("LUMIARO_SCREENSHOT_DIR");
    QWidget* host = test::programWindows().hostWindow();
    if (folder.isEmpty() || !host)
        return;
    // Pictures only: the page's fades end before it is taken.
    test::runEventsFor(std::chrono::milliseconds(500));
    host->grab().save(QString::fromUtf8(folder) + "/" + QString::fromLatin1(name));
}

/// The page the host window shows now, as `Page`.
template <typename Page>
Page* currentPage()
{
    MainWindow* host = test::programWindows().hostWindow();
    // Null when there is no host window and also when its current page has another type. That lets
    // the waits poll this across a page change without checking the window first.
    return host ? qobject_cast<Page*>(host->currentPage()) : nullptr;
}

/// A newcomer's room opens under the tutorial mask, which takes every click until it is walked
/// through: a click on each step once it has settled, the last one closing it.
void walkThroughTheTutorial(const ChatMainPage* room)
{
    ASSERT_TRUE(test::waitUntil([&] { return room->guides()->noviceMask() != nullptr; }));
    // Closing destroys the mask, so it is held by a QPointer that turns null by itself, and the
    // step count is read now, while the mask surely exists.
    const QPointer<NoviceTutorialMask> mask = room->guides()->noviceMask();
    const int steps = mask->stepCount();
    ASSERT_GT(steps, 0);
    for (int step = 0; step < steps; ++step) {
        // Waiting for this exact step, at rest, ties one click to one step. With three steps the
        // clicks fall on steps 0, 1 and 2, and the third closes the mask; a click sent during an
        // animation could be lost and leave the loop waiting for a step that never comes.
        ASSERT_TRUE(test::waitUntil(
            [&] { return mask && mask->currentStep() == step && !mask->isAnimating(); }));
        click(mask);
    }
    ASSERT_TRUE(test::waitUntil([&] { return mask.isNull(); }));
    EXPECT_TRUE(UserConfig::isNoviceTutorialShown());
}

/// The room holds the user's "你好", trimmed, and a finished reply after it.
bool roomHasTalk(const ChatMainPage* room)
{
    // Callers pass currentPage<ChatMainPage>() straight in, which is null until the room is shown.
    if (!room)
        return false;
    const lumiaro::MessageListModel* messages = room->viewModel()->messageModel();
    // Makes the order count: a bot message above the user's words, such as a greeting, is no
    // reply. For the rows bot, user, bot the result is false while the last one is still streaming
    // or empty, and true once it is finished and has text.
    bool said = false;
    for (int row = 0; row < messages->rowCount(); ++row) {
        const lumiaro::ChatMessage& message = messages->messageAt(row);
        if (message.sender == lumiaro::ChatMessageSender::User && message.text.text() == "你好")
            said = true;
        else if (said && message.sender == lumiaro::ChatMessageSender::Bot && !message.streaming
                 && !message.text.text().empty())
            return true;
    }
    return false;
}

/// The signal has come, now or before: a click may already have run the whole sign-in.
bool emitted(const QSignalSpy& spy)
{
    // QSignalSpy records only what is emitted after it was created, so a spy given here has to be
    // made before the sign-in starts; the cases create it before they call signInThroughPage.
    return test::waitUntil([&] { return !spy.isEmpty(); }, kPatience);
}

/// A fresh profile with the local server, the program's fonts and pictures, and its session
/// kept where the program keeps it.
class LoginFlow : public testing::Test {
protected:
    LoginFlow()
    {
        // The process id keeps the name different between test processes that run side by side.
        test::startProgramSession(
            QStringLiteral("d-login-%1").arg(QCoreApplication::applicationPid()));
    }

    ~LoginFlow() override { test::programWindows().shutdown(); }

    LoginWindow* openLoginPage()
    {
        // The page is read right after the trigger, so triggerLogin has to create it before it
        // returns. ASSERT_ cannot be used in a function that returns a value; a missing page is
        // therefore recorded by EXPECT_ and returned as null, and each caller asserts on the
        // result.
        test::programLogin().triggerLogin();
        LoginWindow* page = test::programLogin().loginWindow();
        EXPECT_TRUE(page);
        if (page) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(page->window()));
        }
        return page;
    }

    /// Agrees, then signs in through `messenger`'s page as `user` by clicking their link.
    void signInThroughPage(LoginWindow* page, Messenger messenger, const QString& user)
    {
        auto* agreement = test::child<HiDpiCheckBox>(page, "checkAgreement");
        // A click on a box that is already ticked would take the agreement back, and the sign-in
        // button would then be refused.
        if (!agreement->isChecked())
            click(agreement);
        ASSERT_TRUE(agreement->isChecked());
        click(test::child<QPushButton>(page, messenger == Messenger::YQ ? "buttonRefreshYQ"
                                                                        : "buttonParlexLogin"));
        // The dialog appears some time after the click, and its web page later still.
        // webElementCentre looks for the link that shows the user's name and gives a null point if
        // it finds none.
        ASSERT_TRUE(test::waitUntil([&] { return page->oauthDialog(messenger) != nullptr; }));
        LoginWebDialog* dialog = page->oauthDialog(messenger);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        const QPoint link = test::webElementCentre(dialog->webView(), user);
        ASSERT_FALSE(link.isNull()) << "the sign-in page never listed " << user.toStdString();
        // Returns when the click has been delivered, not when the sign-in is over. What follows
        // depends on the user, so the caller waits for it: loginSuccess for a known user, the
        // invitation page for an uninvited one.
        clickAt(link);
    }

    /// The demo user, who has seen the first-run pages, signs in and is shown the characters.
    void reachTheFirstSelection(BotSelectionWindow*& selection)
    {
        // The two flags are written while the demo user is the current one, so that they belong to
        // that user. The id is cleared again before the login page opens, and the sign-in then
        // starts with no user set.
        UserConfig::setUserId(test::kDemoUser);
        UserConfig::setTutorialCarouselShown();
        UserConfig::setPassportShown();
        UserConfig::setUserId({});
        LoginWindow* page = openLoginPage();
        ASSERT_TRUE(page);
        QSignalSpy success(page, &LoginWindow::loginSuccess);
        signInThroughPage(page, Messenger::YQ, test::kDemoUser);
        ASSERT_TRUE(emitted(success));
        ASSERT_TRUE(test::waitUntil([] { return currentPage<BotSelectionWindow>() != nullptr; }));
        // Handed out through the parameter because the ASSERT_ macros need a function that returns
        // void. It stays as the caller set it, null, when an earlier step fails.
        selection = currentPage<BotSelectionWindow>();
        // The page is shown before its cards have come. Callers go on to take first() or at(1),
        // which need a filled list.
        ASSERT_TRUE(test::waitUntil([&] { return selection->cards().size() == 4; }));
    }

    /// The same user then picks the first character.
    void enterTheFirstRoom()
    {
        BotSelectionWindow* selection = nullptr;
        // Without this wrapper a failure in the helper would let the next line use a null
        // selection.
        ASSERT_NO_FATAL_FAILURE(reachTheFirstSelection(selection));
        click(selection->cards().first()->useButton());
        ASSERT_TRUE(test::waitUntil([] { return currentPage<ChatMainPage>() != nullptr; }));
    }

    // As a member it is built before the fixture's constructor body and destroyed after its
    // destructor body. The program session therefore starts with the server already up, and the
    // windows shut down while it still stands.
    test::LocalServer server;
};

// Runs both messengers in one process, one after the other. Each round must end signed in as its
// own user with its own authentication type, and the second also shows that a sign-out leaves the
// login page ready for use again.
TEST_F(LoginFlow, AFirstRunSignsInThroughEachMessengersPage)
{
    const struct {
        Messenger messenger;
        const char* user;
        int authType;
    } cases[] = {
        {Messenger::YQ, test::kDemoUser, common::AUTH_TYPE_YQ},
        {Messenger::Parlex, test::kOtherDemoUser, common::AUTH_TYPE_PX},
    };
    for (const auto& [messenger, user, authType] : cases) {
        SCOPED_TRACE(user);
        LoginWindow* page = openLoginPage();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->window()->size(), QSize(1280, 720));
        QSignalSpy success(page, &LoginWindow::loginSuccess);
        // Made anew in each round and checked before the sign-out at the end of it, so it sees
        // only a session that is wrongly cleared during the sign-in itself.
        QSignalSpy cleared(&test::programLogin(), &LoginCoordinator::sessionCleared);

        signInThroughPage(page, messenger, user);
        ASSERT_TRUE(emitted(success));
        EXPECT_TRUE(UserSession::instance().isLoggedIn());
        EXPECT_EQ(UserSession::instance().userId(), user);
        const auto auth = server.record("Auth").last().as<nexo::qz::e_proxy::AuthReq>();
        EXPECT_EQ(auth.type(), authType);
        EXPECT_EQ(server.record("Login").last().user, user);
        // loginSuccess comes before the page goes away, so its end is waited for separately. From
        // here on `page` must not be used.
        ASSERT_TRUE(test::waitUntil([&] { return test::programLogin().loginWindow() == nullptr; }))
            << "the finished login page stays";
        MainWindowManager& windows = test::programWindows();
        ASSERT_TRUE(windows.hostWindow());
        EXPECT_TRUE(windows.hostWindow()->isVisible());
        EXPECT_TRUE(windows.hostWindow()->isResizable()) << "the host is let go";
        EXPECT_TRUE(cleared.isEmpty());

        // Signed out for the next messenger.
        test::programLogin().triggerLogout(false);
        // The next round opens the login page only after the session has really ended; with a user
        // still signed in, the trigger would not lead to that page.
        ASSERT_TRUE(test::waitUntil([] { return !UserSession::instance().isLoggedIn(); }));
    }
}

TEST_F(LoginFlow, AMinimisedLoginPageKeepsTheHostHeldAndGivesItsSizeBackAfterSignIn)
{
    // Started before the page opens, because the line written when the host is fixed is needed
    // twice: to count the locks, and at the end to read the size the host had before.
    testing_support::LogCapture log;
    LoginWindow* page = openLoginPage();
    ASSERT_TRUE(page);
    auto* host = qobject_cast<WindowBase*>(page->window());
    ASSERT_TRUE(host);
    const QSize held = host->size();
    ASSERT_EQ(held, QSize(1280, 720));

    // The window's state changes at once; the X server unmaps and maps it later, and a click
    // sent before it is mapped again would land on the desktop beneath.
    QWindow* window = host->windowHandle();
    host->showMinimized();
    ASSERT_TRUE(test::waitUntil([&] { return host->isMinimized() && !window->isExposed(); }));
    host->showNormal();
    ASSERT_TRUE(test::waitUntil(
        [&] { return !host->isMinimized() && host->isVisible() && window->isExposed(); }));
    EXPECT_EQ(log.count("unlockHostWindow"), 0) << "a minimise is no leaving of the page";
    // Still one after the minimise and the restore: the page coming back into view must not fix
    // the host a second time, which would record 1280x720 as the size to return to.
    EXPECT_EQ(log.count("lockHostWindow: host fixed"), 1);
    EXPECT_FALSE(host->isResizable());

    QSignalSpy success(page, &LoginWindow::loginSuccess);
    signInThroughPage(page, Messenger::YQ, test::kDemoUser);
    ASSERT_TRUE(emitted(success));
    // The release follows the success signal in its own time. Waiting for exactly one log line
    // comes first, since the host's size and resizability are settled only then.
    ASSERT_TRUE(test::waitUntil([&] { return log.count("unlockHostWindow") == 1; }));
    EXPECT_TRUE(host->isResizable());
    const std::vector<std::string> lines = log.lines();
    const auto locked = std::ranges::find_if(lines, [](const std::string& line) {
        return line.find("lockHostWindow: host fixed") != std::string::npos;
    });
    // Guards the dereference below: find_if gives the end iterator when no line matches.
    ASSERT_NE(locked, lines.end());
    // Skips the five characters of "(was " and then takes the text up to the comma. A line holding
    // "(was 1440x900, " gives "1440x900", which is compared with the host's present width and
    // height written the same way.
    const std::string before = locked->substr(locked->find("(was ") + 5);
    EXPECT_EQ(before.substr(0, before.find(',')),
              QStringLiteral("%1x%2").arg(host->width()).arg(host->height()).toStdString())
        << "the host has its size from before the page back";
}

// Needs neither the server nor a session: a bare host window and a login page inside it are
// enough, so this case stays outside the fixture.
TEST(LoginHost, AHostWhoseMonitorWentWhileThePageHeldItComesBackOntoTheScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    WindowBase host;
    // Where the host was when the page came: on a monitor unplugged while the page is shown.
    const QSize size(900, 600);
    // Puts the host wholly beyond the primary screen. On a screen 1920 wide that starts at 0,
    // right() is 1919 and the host starts at x = 3919. This has to happen before the page is
    // created, since the page must find the host there to remember it.
    host.setGeometry(QRect(QPoint(available.right() + 2000, available.top() + 100), size));
    auto* page = new LoginWindow(QString(), &host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Hiding the page is what lets the host go here, in place of a finished sign-in.
    page->hide();
    // Only the centre has to be on the screen, as the window may be larger than the space left
    // beside it. The size is compared exactly: the page's own fixed size must not remain.
    EXPECT_TRUE(test::waitUntil([&] { return available.contains(host.geometry().center()); }));
    EXPECT_EQ(host.size(), size) << "the host has its size from before the page back";
}

TEST_F(LoginFlow, TheAgreementComesFirstAndAStaleRedirectIsRefused)
{
    LoginWindow* page = openLoginPage();
    ASSERT_TRUE(page);
    click(test::child<QPushButton>(page, "buttonRefreshYQ"));
    // No wait is needed: the refusal happens while the click is handled, so the notice is up and
    // the absence of a dialog is already final.
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), "请先阅读并同意服务协议和隐私政策");
    EXPECT_EQ(page->oauthDialog(Messenger::YQ), nullptr);

    click(test::child<HiDpiCheckBox>(page, "checkAgreement"));
    click(test::child<QPushButton>(page, "buttonRefreshYQ"));
    ASSERT_TRUE(test::waitUntil([&] { return page->oauthDialog(Messenger::YQ) != nullptr; }));
    // A code for a state that this sign-in did not draw, as an earlier dialog would bring.
    const QString code = server.signInCode(test::kDemoUser, "yq");
    // The code itself is a valid one for the demo user, so the state, "feed", is the only thing
    // that can make the program refuse. The dialog is sent to the callback address directly, as
    // the server's redirect would send it.
    page->oauthDialog(Messenger::YQ)
        ->webView()
        ->navigate(server.siteUrl(QStringLiteral("/yqcallback?code=%1&state=feed").arg(code)));
    ASSERT_TRUE(test::waitUntil([&] { return page->oauthDialog(Messenger::YQ) == nullptr; }));
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), "YQ登录出错，请重试");
    // The refusal must come before anything is sent: no authentication request may carry the code.
    // The button is enabled again, so that the user can start over with a new state.
    EXPECT_TRUE(server.record("Auth").isEmpty());
    EXPECT_TRUE(test::child<QPushButton>(page, "buttonRefreshYQ")->isEnabled());
}

TEST_F(LoginFlow, ASignInWhoseSettingsAreIncompleteSaysWhatIsMissingAndOpensNoPage)
{
    const QString file =
        QString::fromStdString((lumiaro::appConfigFolder() / "services.json").string());
    // Reads the settings file, lets `edit` change the parsed object, writes it back and reloads,
    // so that the next click works with the changed values. Truncate matters because the new text
    // is shorter than the old one, whose tail would otherwise remain and spoil the JSON.
    const auto rewrite = [&](const std::function<void(QJsonObject&)>& edit) {
        QFile settings(file);
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(settings.readAll()).object();
        settings.close();
        edit(root);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(QJsonDocument(root).toJson());
        settings.close();
        lumiaro::ServiceSettings::reload();
    };
    const struct {
        Messenger messenger;
        const char* group;
        const char* key;
        // What the notice has to contain. Removing the whole "yq" object takes both of its entries
        // away, so two paths are named; removing "product" takes one. The edits add up: sign_in/yq
        // is still missing in the second round, where the notice must speak of sites/product.
        const char* missing;
    } cases[] = {
        {Messenger::YQ, "sign_in", "yq", "sign_in/yq/page, sign_in/yq/client_id"},
        {Messenger::Parlex, "sites", "product", "sites/product"},
    };
    LoginWindow* page = openLoginPage();
    ASSERT_TRUE(page);
    click(test::child<HiDpiCheckBox>(page, "checkAgreement"));
    for (const auto& [messenger, group, key, missing] : cases) {
        SCOPED_TRACE(key);
        rewrite([&](QJsonObject& root) {
            // toObject() gives a copy. Removing the key from it changes nothing in `root` until
            // the copy is inserted again under the same group.
            QJsonObject part = root.value(group).toObject();
            part.remove(key);
            root.insert(group, part);
        });
        QPushButton* button = test::child<QPushButton>(
            page, messenger == Messenger::YQ ? "buttonRefreshYQ" : "buttonParlexLogin");
        click(button);
        ASSERT_TRUE(test::waitUntil([] { return ToastWidget::current() != nullptr; }));
        EXPECT_TRUE(ToastWidget::current()->text().contains(QString::fromUtf8(missing)))
            << ToastWidget::current()->text().toStdString();
        EXPECT_EQ(page->oauthDialog(messenger), nullptr);
        EXPECT_TRUE(button->isEnabled()) << "the user can try again";
    }
}

/// What the desktop shows now, as a user sees it, for the screenshots folder when one is named.
void rootScreenshot(const char* name)
{
    const QByteArray folder = qgetenv("LUMIARO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // Pictures only: the window manager and the compositor draw the desktop in their own time.
    test::runEventsFor(std::chrono::milliseconds(300));
    // Window 0 stands for the whole desktop, so separate windows such as the sign-in dialog are in
    // the picture, unlike in screenshot(), which draws the host window alone.
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(folder) + "/"
                                                         + QString::fromLatin1(name));
}

TEST_F(LoginFlow, TheSignInButtonShowsAtOnceThatThePageIsOnItsWay)
{
    LoginWindow* page = openLoginPage();
    ASSERT_TRUE(page);
    click(test::child<HiDpiCheckBox>(page, "checkAgreement"));
    // The messenger's page is slow to come.
    server.fault("/oauth/authorize", {.delay = std::chrono::seconds(3)});
    auto* button = test::child<QPushButton>(page, "buttonRefreshYQ");
    click(button);
    // Checked without a wait, because the busy state has to be set within the click. The three
    // seconds the server holds the page back leave time to see it, and to see the dialog loading,
    // before the page arrives.
    EXPECT_TRUE(page->isOpeningSignInPage());
    EXPECT_FALSE(button->isEnabled());
    LoginWebDialog* dialog = page->oauthDialog(Messenger::YQ);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_TRUE(dialog->isLoading()) << "a blank white window until the page comes";
    rootScreenshot("login_opening.png");

    ASSERT_TRUE(test::waitUntil([&] { return !page->isOpeningSignInPage(); }, kPatience))
        << "the busy state ends once the page is there";
    // The same dialog as before: the page must load into the window already on the screen and not
    // into a second one.
    ASSERT_EQ(page->oauthDialog(Messenger::YQ), dialog);
    EXPECT_FALSE(dialog->isLoading());
    EXPECT_FALSE(
        test::webElementCentre(page->oauthDialog(Messenger::YQ)->webView(), test::kDemoUser)
            .isNull());
    // The user gives up by closing the dialog. No sign-in result will come after that, so closing
    // alone has to make the button usable again.
    page->oauthDialog(Messenger::YQ)->close();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(page->isOpeningSignInPage());
}

TEST_F(LoginFlow, AnAgreementLinkWithoutABrowserSaysSoAndCopiesTheAddress)
{
    LoginWindow* page = openLoginPage();
    ASSERT_TRUE(page);
    auto* agreement = test::child<QLabel>(page, "labelAgreement");
    // No program on the path can show a web page.
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    qputenv("PATH", QByteArray::fromStdString(test::scratchFolder().string()));
    qunsetenv("BROWSER");
    const QString link = QStringLiteral("https://127.0.0.1/rule/202609260001");
    // Emitted by hand, so there is no need to find the link's place in the label's text. The
    // handler runs here, while the changed environment is in force, and is done before the next
    // line.
    emit agreement->linkActivated(link);
    // Has to be back before anything else starts a program: xdotool, too, is found through PATH.
    // BROWSER is set again only if it had a value, so that an unset variable does not turn into an
    // empty one.
    qputenv("PATH", path);
    if (!browser.isEmpty())
        qputenv("BROWSER", browser);

    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), "未找到可用的浏览器，链接已复制，请在浏览器中打开");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
}

TEST_F(LoginFlow, AnUninvitedUserEntersWithTheInvitationCode)
{
    LoginWindow* page = openLoginPage();
    ASSERT_TRUE(page);
    QSignalSpy success(page, &LoginWindow::loginSuccess);
    signInThroughPage(page, Messenger::YQ, test::kUninvitedUser);
    ASSERT_TRUE(test::waitUntil([&] { return page->isInvitationPageShowing(); }));
    auto* input = test::child<QLineEdit>(page, "lineEditInviteCode");
    auto* invitation = test::child<QWidget>(page, "loginInvitationWidget");
    // The page counts as arrived only at (0, 0) with the form hidden. Clicks aimed at a widget
    // that is still sliding would miss it.
    ASSERT_TRUE(test::waitUntil([&] {
        return input->isVisible() && invitation->pos() == QPoint(0, 0)
               && !test::child<QWidget>(page, "loginFormWidget")->isVisible();
    })) << "the page slides in";
    EXPECT_FALSE(UserSession::instance().isLoggedIn());

    click(test::child<QPushButton>(page, "buttonInviteConfirm"));
    // The empty field is refused on the spot. That nothing was sent is shown further down, where
    // the wrong code is the second authentication request and not the third.
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), "请输入邀请码");

    click(input);
    // The spaces belong to the case: the server must receive "WRONG" without them.
    type("  WRONG ");
    click(test::child<QPushButton>(page, "buttonInviteConfirm"));
    EXPECT_TRUE(input->text().isEmpty()) << "cleared before the request";
    // Two requests in all: the messenger's sign-in, then this code. The record grows when the
    // request arrives, which is before the program has the answer, so the form being enabled again
    // is waited for as well.
    ASSERT_TRUE(test::waitUntil([&] {
        return test::child<QWidget>(page, "loginWidget")->isEnabled()
               && server.record("Auth").size() == 2;
    }));
    const auto wrong = server.record("Auth").last().as<nexo::qz::e_proxy::AuthReq>();
    EXPECT_EQ(wrong.type(), common::AUTH_TYPE_INVITE_CODE);
    EXPECT_EQ(wrong.invite_code_info().code(), "WRONG");
    EXPECT_TRUE(page->isInvitationPageShowing());
    EXPECT_TRUE(success.isEmpty());
    ASSERT_TRUE(test::waitUntil([] { return ToastWidget::current() != nullptr; }));
    EXPECT_EQ(ToastWidget::current()->text(), resultCodeMessage(-3000013));
    // As a user would, wait for the notice to go before clicking beneath it.
    ASSERT_TRUE(test::waitUntil([] { return ToastWidget::current() == nullptr; }));

    click(input);
    type(test::kInvitationCode);
    // Makes sure that every key has reached the field before the code is sent; a lost letter would
    // otherwise look like a refused code.
    EXPECT_EQ(input->text(), test::kInvitationCode);
    click(test::child<QPushButton>(page, "buttonInviteConfirm"));
    ASSERT_TRUE(emitted(success));
    EXPECT_TRUE(UserSession::instance().isLoggedIn());
    EXPECT_EQ(UserSession::instance().userId(), test::kUninvitedUser);
}

TEST_F(LoginFlow, EnterWhileTheInputMethodComposesTheInvitationCodeSendsNothing)
{
    LoginWindow* page = openLoginPage();
    ASSERT_TRUE(page);
    signInThroughPage(page, Messenger::YQ, test::kUninvitedUser);
    ASSERT_TRUE(test::waitUntil([&] { return page->isInvitationPageShowing(); }));
    auto* input = test::child<QLineEdit>(page, "lineEditInviteCode");
    ASSERT_TRUE(test::waitUntil([&] { return input->isVisible(); }));
    // Baseline for the counts below. The sign-in through the messenger's page has already sent a
    // request, so the checks compare with this and not with zero.
    const qsizetype auths = server.record("Auth").size();
    input->setFocus();
    input->setText(QStringLiteral("LUMI"));
    // A Chinese input method in its Chinese mode composes the letters typed; Enter confirms them.
    QInputMethodEvent composing(QStringLiteral("ARO"), {});
    // The letters being composed are shown in the field but are not part of text(), which
    // therefore stays "LUMI". Sending at this point would submit half a code.
    QCoreApplication::sendEvent(input, &composing);

    // This Enter belongs to the input method: the field keeps its text and the count of requests
    // stays the same.
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(input->text(), QStringLiteral("LUMI"));
    EXPECT_EQ(server.record("Auth").size(), auths);

    // An event with a commit string and no composing text ends the composition: "LUMI" becomes
    // "LUMIARO". The next Enter is an ordinary one and sends the whole code, which also clears the
    // field.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("ARO"));
    QCoreApplication::sendEvent(input, &committed);
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_TRUE(input->text().isEmpty()) << "the whole code went";
    ASSERT_TRUE(test::waitUntil([&] { return server.record("Auth").size() == auths + 1; }));
    EXPECT_EQ(
        server.record("Auth").last().as<nexo::qz::e_proxy::AuthReq>().invite_code_info().code(),
        "LUMIARO");
}

TEST_F(LoginFlow, TheCloseButtonCancelsOncePerClickAndTearsTheWindowDown)
{
    LoginWindow* page = openLoginPage();
    ASSERT_TRUE(page);
    QSignalSpy cancel(page, &LoginWindow::loginCancel);
    click(test::child<QPushButton>(page, "btnClose"));
    // Exactly one: the window's own teardown, which follows, must not report a second cancel.
    EXPECT_EQ(cancel.size(), 1);
    ASSERT_TRUE(test::waitUntil([] { return test::programWindows().hostWindow() == nullptr; }));
}

TEST_F(LoginFlow, TheWindowButtonsStayUsableWhileASignInWaitsOnASilentServer)
{
    LoginWindow* page = openLoginPage();
    ASSERT_TRUE(page);
    QSignalSpy cancel(page, &LoginWindow::loginCancel);
    // With `hold` the server takes the request but keeps the answer back until release(), so the
    // page can be examined for as long as needed in the middle of a sign-in.
    server.fault("Auth", {.hold = true});
    // Goes straight to the authentication with a code from the server, leaving out the web dialog,
    // which is not what this case is about.
    page->doAuth(LoginWindow::kAuthTypeYQ, server.signInCode());
    // The request has to be at the server before the checks; otherwise they could pass or fail on
    // a state from before the wait began.
    server.waitFor("Auth");
    EXPECT_FALSE(test::child<QPushButton>(page, "buttonRefreshYQ")->isEnabled())
        << "the form waits for the answer";
    EXPECT_TRUE(test::child<QPushButton>(page, "btnMinimize")->isEnabled());
    // Clicked by the pointer, through whatever covers the page while it waits.
    click(test::child<QPushButton>(page, "btnClose"));
    EXPECT_EQ(cancel.size(), 1);
    ASSERT_TRUE(test::waitUntil([] { return test::programWindows().hostWindow() == nullptr; }));
    server.release("Auth");
}

TEST_F(LoginFlow, AnAnswerAfterItsPageIsGoneHasNobodyToTell)
{
    LoginWindow* page = openLoginPage();
    ASSERT_TRUE(page);
    server.fault("Auth", {.hold = true});
    page->doAuth(LoginWindow::kAuthTypeYQ, server.signInCode());
    server.waitFor("Auth");
    // Takes the host window away, and the login page with it, while the answer is still held back.
    // `page` must not be used after this line.
    test::programWindows().closeMainWs();
    server.release("Auth");
    // The session is independent of the page: the late answer still signs the user in.
    ASSERT_TRUE(test::waitUntil([] { return UserSession::instance().isLoggedIn(); }));
    // What follows the sign-in runs with the page gone; a fault there ends the program here.
    test::runEventsFor(std::chrono::milliseconds(300));
}

TEST_F(LoginFlow, AForcedLogoutShowsItsMessageOnceAndSigningInAgainWorks)
{
    LoginWindow* page = openLoginPage();
    ASSERT_TRUE(page);
    QSignalSpy success(page, &LoginWindow::loginSuccess);
    signInThroughPage(page, Messenger::YQ, test::kDemoUser);
    ASSERT_TRUE(emitted(success));
    ASSERT_TRUE(test::waitUntil([] { return test::programLogin().loginWindow() == nullptr; }));

    QSignalSpy cleared(&test::programLogin(), &LoginCoordinator::sessionCleared);
    // Three requests to log out, one straight after the other, before the first has been carried
    // out. Only the first may take effect, with its own text; "second" and the empty text must
    // neither add a message nor clear the session again.
    UserSession::instance().requestForcedLogout(QStringLiteral("您的账号已在其他设备登录"));
    UserSession::instance().requestForcedLogout(QStringLiteral("second"));
    test::programLogin().triggerLogoutAndToast({});
    ASSERT_TRUE(test::waitUntil([] { return test::programLogin().loginWindow() != nullptr; }));
    // Waits for at least two and then checks for exactly two, so that an extra clearing fails the
    // case at once and does not keep the wait going until it runs out.
    ASSERT_TRUE(test::waitUntil([&] { return cleared.size() >= 2; }));
    EXPECT_EQ(cleared.size(), 2) << "the logout, then the login page";
    // The earlier page was destroyed after the first sign-in; this one is a new object and needs a
    // spy of its own below.
    page = test::programLogin().loginWindow();
    EXPECT_FALSE(UserSession::instance().isLoggedIn());
    EXPECT_TRUE(SessionStore::current().refreshToken().isEmpty());
    const QList<BaseDialog*> messages = page->findChildren<BaseDialog*>();
    ASSERT_EQ(messages.size(), 1) << "the message shows over the new login page, once";
    const QList<QLabel*> texts = messages.first()->findChildren<QLabel*>();
    EXPECT_TRUE(std::ranges::any_of(
        texts, [](QLabel* label) { return label->text() == "您的账号已在其他设备登录"; }));
    // The dialog may delete itself when it closes, so gone and hidden both count as closed.
    QPointer<BaseDialog> message = messages.first();
    click(message->findChild<QPushButton*>());
    ASSERT_TRUE(test::waitUntil([&] { return message.isNull() || !message->isVisible(); }));

    QSignalSpy again(page, &LoginWindow::loginSuccess);
    signInThroughPage(page, Messenger::YQ, test::kDemoUser);
    ASSERT_TRUE(emitted(again));
    EXPECT_TRUE(UserSession::instance().isLoggedIn());
}

TEST_F(LoginFlow, ALogoutAskedForWithoutAMessageOpensTheLoginPageBare)
{
    LoginWindow* page = openLoginPage();
    ASSERT_TRUE(page);
    QSignalSpy success(page, &LoginWindow::loginSuccess);
    signInThroughPage(page, Messenger::YQ, test::kDemoUser);
    ASSERT_TRUE(emitted(success));
    ASSERT_TRUE(test::waitUntil([] { return test::programLogin().loginWindow() == nullptr; }));

    // Carries no text, unlike requestForcedLogout, so the new login page must have no dialog among
    // its children.
    UserSession::instance().requestLogout();
    ASSERT_TRUE(test::waitUntil([] { return test::programLogin().loginWindow() != nullptr; }));
    // A message would come just after the page: the quiet time is what is tested.
    test::runEventsFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(UserSession::instance().isLoggedIn());
    EXPECT_TRUE(test::programLogin().loginWindow()->findChildren<BaseDialog*>().isEmpty());
}

TEST_F(LoginFlow, WhatFinishesAfterAForcedLogoutOpensNoRoom)
{
    // The first-run pages are behind this user: signing in leads to the character selection.
    UserConfig::setUserId(test::kDemoUser);
    UserConfig::setTutorialCarouselShown();
    UserConfig::setPassportShown();
    UserConfig::setUserId({});
    LoginWindow* page = openLoginPage();
    ASSERT_TRUE(page);
    // Both lambdas share `page` by reference: forcedLogout stores the new login page in it, and
    // the next signIn works on that one. They contain ASSERT_ macros, so each call is wrapped to
    // end the whole case when a step fails.
    const auto signIn = [&] {
        QSignalSpy success(page, &LoginWindow::loginSuccess);
        signInThroughPage(page, Messenger::YQ, test::kDemoUser);
        ASSERT_TRUE(emitted(success));
    };
    // Another device takes the account; the user reads the message on the new login page.
    const auto forcedLogout = [&] {
        UserSession::instance().requestForcedLogout(QStringLiteral("您的账号已在其他设备登录"));
        ASSERT_TRUE(test::waitUntil([] { return test::programLogin().loginWindow() != nullptr; }));
        page = test::programLogin().loginWindow();
        ASSERT_TRUE(test::waitUntil([&] { return page->findChild<BaseDialog*>() != nullptr; }));
        QPointer<BaseDialog> message = page->findChild<BaseDialog*>();
        click(message->findChild<QPushButton*>());
        ASSERT_TRUE(test::waitUntil([&] { return message.isNull() || !message->isVisible(); }));
    };
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(test::waitUntil([] { return currentPage<BotSelectionWindow>() != nullptr; }));
    BotSelectionWindow* selection = currentPage<BotSelectionWindow>();
    ASSERT_TRUE(test::waitUntil([&] { return selection->cards().size() == 4; }));

    // The character's room is on its way while the session ends and the same user comes back.
    server.fault("CreateChat", {.hold = true});
    click(selection->cards().first()->useButton());
    // The session may end only after the server has the request; otherwise there would be no
    // answer left to come late.
    server.waitFor("CreateChat");
    ASSERT_NO_FATAL_FAILURE(forcedLogout());
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(test::waitUntil([] { return currentPage<BotSelectionWindow>() != nullptr; }));
    // Opening a room fetches the user's settings first. If this count rises after the release, the
    // old room was on its way to being opened, even if no page shows it yet.
    const qsizetype fetches = server.record("GetUserSettingInfo").size();
    server.release("CreateChat");
    // The agent id is stored although no room may open. Its appearance proves that the held answer
    // has been handled, which gives the following check for an absent room its meaning.
    ASSERT_TRUE(test::waitUntil([] { return !UserConfig::getCurrentAgentId().isEmpty(); }))
        << "the room of the earlier choice arrives";
    // Time for the stale room to open the chat page, which it must not do.
    test::runEventsFor(std::chrono::milliseconds(1000));
    EXPECT_EQ(currentPage<ChatMainPage>(), nullptr) << "the earlier session's choice opened";
    EXPECT_NE(currentPage<BotSelectionWindow>(), nullptr);
    EXPECT_EQ(server.record("GetUserSettingInfo").size(), fetches);

    // With the room known, the settings are still on their way when the session ends.
    server.fault("GetUserSettingInfo", {.hold = true});
    // Called directly, with the agent id now known, this goes past the selection and asks for the
    // settings. The server keeps that one answer back, and waitFor counts on from the fetches made
    // so far.
    test::programLogin().onLogin();
    server.waitFor("GetUserSettingInfo", int(fetches) + 1);
    ASSERT_NO_FATAL_FAILURE(forcedLogout());
    // Has to listen before the release, or the line about the late answer could be missed. That
    // line shows the settings did arrive and were dropped, not merely that they had yet to come.
    testing_support::LogCapture log;
    server.release("GetUserSettingInfo");
    ASSERT_TRUE(
        test::waitUntil([&] { return log.count("result=ignored reason=late_reply") == 1; }));
    // Time for the ignored settings to open the room anyway, which they must not do.
    test::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(currentPage<ChatMainPage>(), nullptr) << "the ended session's settings opened";
    // The stale answer must leave the login page alone: it is still the very object that the
    // forced logout opened.
    EXPECT_EQ(test::programLogin().loginWindow(), page);

    // Signed in again, the room opens as it should.
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(test::waitUntil([] { return currentPage<ChatMainPage>() != nullptr; }));
    EXPECT_EQ(currentPage<ChatMainPage>()->agentId(), UserConfig::getCurrentAgentId());
}

TEST_F(LoginFlow, ASecondCharacterPickedWhileTheFirstRoomIsOnItsWayChangesNothing)
{
    BotSelectionWindow* selection = nullptr;
    ASSERT_NO_FATAL_FAILURE(reachTheFirstSelection(selection));
    // The second pick must be one that would work on its own, so that nothing but the pending
    // first pick can hold it back.
    ASSERT_TRUE(selection->cards().at(1)->isUsable());

    // The first room is slow to come; the user, seeing nothing happen, picks another character.
    server.fault("CreateChat", {.times = 2, .hold = true});
    selection->onCardUseBotClicked(0);
    server.waitFor("CreateChat");
    // Both picks are made by calling the slot with the card's index, so the second reaches the
    // selection whatever covers the cards meanwhile. The fault is set for two requests: a second
    // one would also be held, then released, and could open its room.
    selection->onCardUseBotClicked(1);
    test::runEventsFor(std::chrono::milliseconds(300));
    server.release("CreateChat");
    ASSERT_TRUE(test::waitUntil([] { return currentPage<ChatMainPage>() != nullptr; }));
    // Time for a second room to replace the first, which it must not do.
    test::runEventsFor(std::chrono::milliseconds(1000));
    EXPECT_EQ(server.record("CreateChat").size(), 1);
    ASSERT_NE(currentPage<ChatMainPage>(), nullptr);
    EXPECT_EQ(currentPage<ChatMainPage>()->agentId().toStdString(),
              UserConfig::getCurrentAgentId().toStdString())
        << "one character's room opened under the other's name";
}

TEST_F(LoginFlow, TheServerEndingTheSessionOnTheMainSocketSignsOutWithItsReason)
{
    ASSERT_NO_FATAL_FAILURE(enterTheFirstRoom());
    // A frame sent before the program has connected would reach nobody.
    server.waitForSocket("main");

    nexo::qz::e_connect_server::Reply ended;
    // The frame carries the result code and no text, so the sentence checked at the end has to
    // come from the program itself.
    ended.set_fun_ret(resultcode::kSignedInElsewhere);
    server.sendFrame(QByteArray::fromStdString(ended.SerializeAsString()));
    ASSERT_TRUE(test::waitUntil([] {
        return !UserSession::instance().isLoggedIn()
               && test::programLogin().loginWindow() != nullptr;
    }));
    EXPECT_EQ(test::programWindows().chatPage(), nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return server.socketCount("main") == 0; }))
        << "the main socket closes with the session";
    // The message is shown after the page it lies on, so it needs a wait of its own.
    ASSERT_TRUE(test::waitUntil(
        [] { return !test::programLogin().loginWindow()->findChildren<BaseDialog*>().isEmpty(); }));
    const QList<BaseDialog*> messages =
        test::programLogin().loginWindow()->findChildren<BaseDialog*>();
    ASSERT_EQ(messages.size(), 1);
    const QList<QLabel*> texts = messages.first()->findChildren<QLabel*>();
    EXPECT_TRUE(std::ranges::any_of(texts, [](QLabel* label) {
        return label->text() == "您的账号已在其他设备登录，请重新登录";
    }));
}

int restart(const char* expects);

// Follows one new user through the whole first run: the tutorial cards, the passport, the
// character selection, the room under its mask, the first words and their answer. A second start
// in the same profile must then come back to that room.
TEST_F(LoginFlow, ANewcomerGoesThroughTheFirstRunPagesAndLandsInTheRoom)
{
    LoginWindow* page = openLoginPage();
    ASSERT_TRUE(page);
    QSignalSpy success(page, &LoginWindow::loginSuccess);
    signInThroughPage(page, Messenger::YQ, test::kDemoUser);
    ASSERT_TRUE(emitted(success));

    ASSERT_TRUE(test::waitUntil([] { return currentPage<OnboardingWindow>() != nullptr; }));
    OnboardingWindow* onboarding = currentPage<OnboardingWindow>();
    auto* tutorial = qobject_cast<TutorialWindow*>(onboarding->currentPage());
    ASSERT_TRUE(tutorial) << "the cards come first";
    EXPECT_TRUE(UserConfig::isTutorialCarouselShown()) << "recorded when it shows";
    // There is nothing before the first card, and finishing is offered only on the last one. On
    // card 1 the two are exchanged: the finish button shows and the way forward is gone.
    EXPECT_FALSE(tutorial->leftZone()->isVisible());
    EXPECT_FALSE(tutorial->finishButton()->isVisible());
    screenshot("onboarding_tutorial_1.png");

    click(tutorial->rightZone());
    ASSERT_TRUE(test::waitUntil([&] { return tutorial->currentIndex() == 1; }));
    EXPECT_TRUE(tutorial->finishButton()->isVisible());
    EXPECT_FALSE(tutorial->rightZone()->isVisible());
    screenshot("onboarding_tutorial_2.png");
    press("shift");
    EXPECT_EQ(onboarding->currentPage(), tutorial) << "a modifier alone does not finish";
    press("space");

    ASSERT_TRUE(test::waitUntil(
        [&] { return qobject_cast<PassportWindow*>(onboarding->currentPage()) != nullptr; }));
    auto* passport = qobject_cast<PassportWindow*>(onboarding->currentPage())->card();
    EXPECT_FALSE(passport->confirmButton()->isEnabled());
    click(passport->nicknameField());
    // Selects what the field already holds, so that the typed name replaces it and is not added to
    // it.
    press("ctrl+a");
    type("Mika");
    EXPECT_FALSE(passport->confirmButton()->isEnabled()) << "a gender is still missing";
    click(passport->genderButton(PassportInfoWidget::Female));
    ASSERT_TRUE(passport->confirmButton()->isEnabled());
    screenshot("onboarding_passport.png");
    click(passport->confirmButton());

    ASSERT_TRUE(test::waitUntil([] { return currentPage<BotSelectionWindow>() != nullptr; }));
    // The selection appears after the passport was sent, so the record already holds the request.
    // It must carry what was typed and clicked.
    const auto update = server.record("UpdUserInfo").last().as<nexo::qz::e_proxy::UpdUserInfoReq>();
    EXPECT_EQ(update.user_info().name(), "Mika");
    EXPECT_EQ(update.user_info().gender(), common::GENDER_TYPE_FEMALE);
    EXPECT_TRUE(UserConfig::isPassportShown());
    BotSelectionWindow* selection = currentPage<BotSelectionWindow>();
    ASSERT_TRUE(test::waitUntil([&] { return selection->cards().size() == 4; }));
    screenshot("bot_selection.png");
    // Created before the card is clicked, since the choice may be announced while the room is
    // still on its way.
    QSignalSpy chosen(&test::programLogin(), &LoginCoordinator::agentChosen);
    click(selection->cards().first()->useButton());

    ASSERT_TRUE(test::waitUntil([] { return currentPage<ChatMainPage>() != nullptr; }));
    ChatMainPage* room = currentPage<ChatMainPage>();
    EXPECT_EQ(room->agentId(), UserConfig::getCurrentAgentId());
    EXPECT_FALSE(room->agentId().isEmpty());
    // The daily skins hear of the character picked, for the user who picked it.
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0], (QVariantList{QString(test::kDemoUser), room->agentId()}));
    EXPECT_EQ(test::programWindows().chatPage(), room);
    EXPECT_EQ(server.record("CreateChat").size(), 1);
    const auto timing =
        server.waitFor("TimingReport").last().as<nexo::qz::e_proxy::TimingReportReq>();
    EXPECT_EQ(timing.scene(), common::REPORT_SCENE_APP_START);
    EXPECT_EQ(QString::fromStdString(timing.agent_id()), room->agentId());
    EXPECT_FALSE(timing.room_id().empty());
    ASSERT_NO_FATAL_FAILURE(walkThroughTheTutorial(room));
    screenshot("room.png");

    // The first words, typed as an input method hands them over, and the streamed reply.
    QTextEdit* edit = room->chatInput()->frame()->textEdit();
    click(edit);
    QInputMethodEvent typed;
    // The spaces around the words are there on purpose: roomHasTalk compares with the bare words,
    // so it succeeds only if the message was trimmed.
    typed.setCommitString(QStringLiteral("  你好 "));
    QCoreApplication::sendEvent(edit, &typed);
    QPushButton* send = room->chatInput()->frame()->sendButton();
    // The button is not enabled at once after the text arrives, and a click on a disabled button
    // would send nothing.
    ASSERT_TRUE(test::waitUntil([&] { return send->isEnabled(); }, kPatience));
    click(send);
    ASSERT_TRUE(test::waitUntil([&] { return roomHasTalk(room); }, kPatience));

    // The windows are closed before the second process starts, so that two programs do not work in
    // one profile together.
    test::programWindows().shutdown();
    // The server of this case serves the second process as well, so its records cover both starts.
    // Counts that stay at one show that the stored session and the known room were used again.
    EXPECT_EQ(restart("room"), 0);
    EXPECT_EQ(server.record("Auth").size(), 1) << "the restart signed in again";
    EXPECT_EQ(server.record("CreateChat").size(), 1) << "the restart made a new room";
}

/// Runs this program again in the same profile, as a restart would.
int restart(const char* expects)
{
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The second process derives its profile folders from this root, and freshStart leaves them
    // untouched because the variable is set.
    environment.insert(kRestartFolders,
                       QString::fromStdString(testing_support::privateRoot().string()));
    environment.insert(kRestartExpects, expects);
    second.setProcessEnvironment(environment);
    // The second run's standard output goes straight to this one's, while its standard error is
    // collected, to be searched below and then passed on by hand.
    second.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // The test is disabled so that an ordinary run skips it; the first argument allows disabled
    // tests and the filter picks this one alone.
    second.start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_also_run_disabled_tests", "--gtest_filter=LoginRestart.DISABLED_SecondStart"});
    const bool finished = second.waitForFinished(90000);
    const QByteArray errors = second.readAllStandardError();
    std::cerr << errors.constData();
    EXPECT_FALSE(errors.contains("QSqlDatabase requires a QCoreApplication"))
        << "the user's databases closed while the application still stood";
    // A second start that did not finish within 90 seconds gives -1, which cannot be mistaken for
    // the 0 of a passed run.
    return finished ? second.exitCode() : -1;
}

TEST_F(LoginFlow, ASignInReportsTheColdStartAndARestoreFromMinimisedTheHotLaunch)
{
    PharoxClient::InitSDK({"LOCAL", 1, "", true, 10000, 1000, "", false});
    AppLaunchReporter launches{AppLaunchReporter::programSources()};
    // The reporter has to follow the login and the windows before the page opens; it cannot report
    // what happened before it was listening.
    launches.followLogin(test::programLogin());
    launches.followWindows(test::programWindows());
    launches.setAnalyticsReady();
    LoginWindow* page = openLoginPage();
    ASSERT_TRUE(page);
    QSignalSpy success(page, &LoginWindow::loginSuccess);
    signInThroughPage(page, Messenger::YQ, test::kDemoUser);
    ASSERT_TRUE(emitted(success));
    ASSERT_TRUE(test::waitUntil([] { return test::programWindows().hostWindow(); }));
    MainWindow* host = test::programWindows().hostWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));

    // Minimised until the X server has taken the window off the screen, as a user's would be.
    QWindow* window = host->windowHandle();
    host->showMinimized();
    ASSERT_TRUE(test::waitUntil([&] { return host->isMinimized() && !window->isExposed(); }));
    test::programWindows().raiseHostWindow();
    ASSERT_TRUE(test::waitUntil(
        [&] { return !host->isMinimized() && host->isVisible() && window->isExposed(); }));
    // Reports go out in their own time, and the journal can be judged only when none is waiting.
    ASSERT_TRUE(test::waitUntil([&] { return !launches.hasUnsentReports(); }));

    // The path is asked for while the SDK is still running, and the file is read after the SDK has
    // shut down and writes no more.
    const std::string journalPath = PharoxClient::JournalPath();
    PharoxClient::UninitSDK();
    QFile journal(QString::fromStdString(journalPath));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    QStringList reports;
    QStringList loginPageSessions;
    // The journal holds one JSON object on a line. The piece after the last line break is empty
    // and parses to an empty object, whose event code matches neither branch.
    for (const QByteArray& line : journal.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        const QString code = event.value("event_code").toString();
        const QJsonObject params = event.value("params").toObject();
        // The prefix covers both "appin#app" and "appin_hot#app". A cold start has no trigger,
        // which is why its expected entry ends in a space.
        if (code.startsWith("appin"))
            reports.append(code + " " + params.value("trigger").toString());
        else if (code == "pgin#login_page" || code == "expose#login_page")
            loginPageSessions.append(code + " " + params.value("page_session").toString());
    }
    EXPECT_EQ(reports, QStringList({"appin#app ", "appin_hot#app window_restore"}));
    // The login page's showing is reported under the session the page opened.
    ASSERT_GE(loginPageSessions.size(), 2) << loginPageSessions.join(", ").toStdString();
    // Takes the part after the first space, the page session. The first two entries must then be
    // the page's opening and its showing, in this order and with the same session.
    const QString session = loginPageSessions[0].section(' ', 1);
    EXPECT_EQ(session.size(), 32);
    EXPECT_EQ(loginPageSessions.mid(0, 2),
              QStringList({"pgin#login_page " + session, "expose#login_page " + session}));
    EXPECT_EQ(loginPageSessions.filter("expose#").size(), 1);
}

TEST_F(LoginFlow, InProgramLinksRunTheirRoutesOverTheHostWindow)
{
    PharoxClient::InitSDK({"LOCAL", 1, "", true, 10000, 1000, "", false});
    AppLaunchReporter launches{AppLaunchReporter::programSources()};
    launches.followLogin(test::programLogin());
    launches.setAnalyticsReady();
    // The links are set up before the sign-in; without their routes openNavUrl would have nothing
    // to run.
    lumiaro::setUpNavLinks(test::programWindows(), {}, &launches);
    ASSERT_NO_FATAL_FAILURE(enterTheFirstRoom());

    const int pushCard = int(HotLaunchTrigger::PushCard);
    // The spaces around the link are to be ignored. This is the only call that passes a trigger;
    // the others pass 0, and the journal read at the end must hold this one hot launch and no
    // more.
    EXPECT_EQ(lumiaro::openNavUrl(" vyr://bot/select?src=card ", pushCard), NavRouter::Ok);
    EXPECT_TRUE(currentPage<BotSelectionWindow>());
    EXPECT_EQ(lumiaro::openNavUrl("vyr://chat?src=card", 0), NavRouter::Ok);
    EXPECT_TRUE(currentPage<ChatMainPage>());

    const struct {
        const char* link;
        int result;
        // Null when the link has to work without a notice.
        const char* toast;
    } cases[] = {
        {"vyr://membership", NavRouter::Ok, "内部测试中，暂不开放充值功能"},
        {"vyr://nowhere", NavRouter::LinkInvalid, "链接已失效，已为你打开澜屿境"},
        {"vyr://settings?tab=play", NavRouter::Ok, nullptr},
    };
    for (const auto& [link, result, toast] : cases) {
        SCOPED_TRACE(link);
        // A notice from the link before may still be up. A link without one of its own must leave
        // that same notice, or none, in place, so the pointers are compared.
        ToastWidget* before = ToastWidget::current();
        EXPECT_EQ(lumiaro::openNavUrl(QString::fromUtf8(link), 0), result);
        if (toast) {
            ASSERT_TRUE(ToastWidget::current());
            EXPECT_EQ(ToastWidget::current()->text(), QString::fromUtf8(toast));
        } else {
            EXPECT_EQ(ToastWidget::current(), before);
        }
        EXPECT_TRUE(currentPage<ChatMainPage>()) << "the room stays";
    }
    const lumiaro::SettingsDialog* settings = test::programWindows().settingsDialog();
    ASSERT_TRUE(settings) << "the settings link opens the settings over the room";
    EXPECT_EQ(settings->currentTab(), lumiaro::SettingsDialog::BuddyPlay);

    // The lobby is a page of its own in the host window, with the room to go back to.
    lumiaro::linkRoomScene(test::programWindows(), test::programMailbox(), test::programRedDots(),
                           test::programAgents(), test::programCommerce());
    // Opened last, because it replaces the room that the links above are expected to leave in
    // place.
    EXPECT_EQ(lumiaro::openNavUrl("vyr://hall", 0), NavRouter::Ok);
    EXPECT_TRUE(currentPage<lumiaro::roomscene::RoomScenePage>());

    // The link that brought the program forward is reported as its hot launch.
    ASSERT_TRUE(test::waitUntil([&] { return !launches.hasUnsentReports(); }));
    const std::string journalPath = PharoxClient::JournalPath();
    PharoxClient::UninitSDK();
    QFile journal(QString::fromStdString(journalPath));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    QStringList triggers;
    for (const QByteArray& line : journal.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value("event_code").toString() == "appin_hot#app")
            triggers.append(event.value("params").toObject().value("trigger").toString());
    }
    EXPECT_EQ(triggers, QStringList{"push_card"});
}

TEST_F(LoginFlow, ARestartSkipsSignInForARememberedUserOnly)
{
    LoginWindow* page = openLoginPage();
    ASSERT_TRUE(page);
    QSignalSpy success(page, &LoginWindow::loginSuccess);
    signInThroughPage(page, Messenger::Parlex, test::kDemoUser);
    ASSERT_TRUE(emitted(success));
    test::programWindows().shutdown();
    // The first start never got as far as a room, so the second has to show only a signed-in user
    // and a visible host window, without a login page.
    EXPECT_EQ(restart("signed_in"), 0);
    EXPECT_EQ(server.record("Auth").size(), 1) << "the restart signed in again";
}

TEST_F(LoginFlow, WithoutRememberMeARestartAsksAgain)
{
    LoginWindow* page = openLoginPage();
    ASSERT_TRUE(page);
    // The choice has to be made before the sign-in: it decides whether the session about to begin
    // is stored.
    auto* remember = test::child<HiDpiCheckBox>(page, "checkRemember");
    EXPECT_TRUE(remember->isChecked()) << "remembered by default";
    click(remember);
    EXPECT_FALSE(remember->isChecked());
    EXPECT_FALSE(GlobalConfig::rememberMe()) << "stored at once";
    QSignalSpy success(page, &LoginWindow::loginSuccess);
    signInThroughPage(page, Messenger::YQ, test::kDemoUser);
    ASSERT_TRUE(emitted(success));
    EXPECT_TRUE(UserSession::instance().isLoggedIn());
    // The user is signed in for this run, yet neither the token nor the user id may be on record,
    // because a later start would sign in with them.
    EXPECT_TRUE(GlobalConfig::refreshToken().isEmpty());
    const QJsonObject stored = QJsonDocument::fromJson(GlobalConfig::userInfo().toUtf8()).object();
    EXPECT_TRUE(stored.value("userId").toString().isEmpty()) << "the user is not remembered";
    test::programWindows().shutdown();
    // "login" matches neither named outcome, so the second start takes its last branch and expects
    // the login page.
    EXPECT_EQ(restart("login"), 0);
}

/// The second start of a restart test: the profile of the first, and what it should find.
TEST(LoginRestart, DISABLED_SecondStart)
{
    // Stands outside the fixture on purpose: a LoginFlow case would start a server and a session
    // of its own, while this one has to use what the first start left behind. What the program
    // needs is therefore set up step by step below.
    const QByteArray root = qgetenv(kRestartFolders);
    ASSERT_FALSE(root.isEmpty()) << "started by a restart test only";
    for (const char* name : {"CONFIG", "DATA", "CACHE", "STATE"}) {
        // CONFIG gives XDG_CONFIG_HOME = <root>/config, and the other three follow the same
        // pattern. The variables must be set before anything looks up a folder, or the settings
        // would come from another profile.
        const QByteArray folder = root + "/" + QByteArray(name).toLower();
        qputenv(QByteArray("XDG_") + name + "_HOME", folder);
    }
    QCoreApplication::addLibraryPath(
        QString::fromStdString((test::buildFolder() / "bin").string()));
    // Reads the service settings again now that the folders point to the first start's profile.
    lumiaro::ServiceSettings::reload();
    FontManager::loadFonts();
    lumiaro::installConfigSessionStore();
    test::programConnection();
    lumiaro::linkLoginFlow(test::programLogin(), test::programWindows(), test::programRedDots());
    // The order matters: the session store is installed above, the tokens are loaded from it here,
    // and triggerLogin then chooses between the stored session and the login page. Triggered
    // before the tokens are there, it would ask every user to sign in.
    UserSession::instance().init();
    UserAuth::instance().loadTokens();
    test::programLogin().triggerLogin();
    if (qgetenv(kRestartExpects) == "room") {
        EXPECT_TRUE(UserSession::instance().isLoggedIn());
        EXPECT_TRUE(test::waitUntil([] {
            const auto* host = test::programWindows().hostWindow();
            return host && host->isVisible() && currentPage<ChatMainPage>() != nullptr;
        })) << "a restart goes straight to the room";
        // The words come from the first start, as nothing is typed in this one. They may load
        // after the page is shown, hence a second wait with the longer limit; a null page simply
        // counts as not yet.
        EXPECT_TRUE(
            test::waitUntil([] { return roomHasTalk(currentPage<ChatMainPage>()); }, kPatience))
            << "the room shows what was said before";
        screenshot("room_after_restart.png");
    } else if (qgetenv(kRestartExpects) == "signed_in") {
        EXPECT_TRUE(UserSession::instance().isLoggedIn());
        // A session with no user id would mean that the tokens came back without the user they
        // belong to.
        EXPECT_FALSE(UserSession::instance().userId().isEmpty());
        EXPECT_EQ(test::programLogin().loginWindow(), nullptr);
        EXPECT_TRUE(test::waitUntil([] {
            const auto* host = test::programWindows().hostWindow();
            return host && host->isVisible();
        }));
    } else {
        EXPECT_FALSE(UserSession::instance().isLoggedIn());
        ASSERT_TRUE(test::programLogin().loginWindow());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(test::programLogin().loginWindow()->window()));
    }
    // Closes the windows while the application object still exists; restart() searches this
    // process's error output for the warning that Qt gives otherwise.
    test::programWindows().shutdown();
}

}
