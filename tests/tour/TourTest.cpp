/*
 * Walks through the program's sign-in with a real pointer and saves a picture of each screen it
 * reaches. The fixture starts a local server, prepares settings, fonts and the user session, and
 * shuts the main window manager down at the end. The one test goes from the login window through
 * the web sign-in page and the invitation step to the window that follows. Each step waits for the
 * state the next click or picture needs.
 */
#include "Screens.h"

#include "app/session/SessionLink.h"
#include "login/HiDpiCheckBox.h"
#include "login/LoginCoordinator.h"
#include "login/LoginWebDialog.h"
#include "login/LoginWindow.h"
#include "login/MainWindowManager.h"
#include "net/session/UserAuth.h"
#include "net/session/UserSession.h"
#include "sdk/services/ServiceSettings.h"
#include "support/desktop/RealPointer.h"
#include "support/desktop/WebElement.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "ui/style/FontManager.h"
#include "ui/toast/ToastWidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lumiaro::LoginCoordinator;
using lumiaro::LoginWindow;
using lumiaro::MainWindowManager;
using lumiaro::login::Messenger;

/// A picture worth keeping has more than a background and a line of text.
constexpr int kFewestColours = 12;

// Searches the whole tree below `parent`; a missing name is recorded as a failure and gives null.
template <typename T>
T* child(const QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(name);
    EXPECT_TRUE(found) << name;
    return found;
}

/// The visible top-level window the user looks at now: the active one, else the largest.
QWidget* frontWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    QWidget* largest = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->inherits("ToastWidget"))
            continue;
        // Compared by area: 800x600 (480000) beats 1000x400 (400000). On a tie the earlier window
        // stays.
        if (!largest || window->width() * window->height() > largest->width() * largest->height())
            largest = window;
    }
    return largest;
}

class Tour : public testing::Test {
protected:
    // Members are constructed before this body runs, so the local server already exists when the
    // settings are reloaded and the session is set up.
    Tour()
    {
        QCoreApplication::addLibraryPath(QStringLiteral(LUMIARO_BINARY_DIR "/bin"));
        lumiaro::ServiceSettings::reload();
        FontManager::loadFonts();
        lumiaro::installConfigSessionStore();
        UserSession::instance().init();
        UserSession::instance().onDeviceId(QStringLiteral("d-tour"));
        UserAuth::instance().loadTokens();
    }

    // Runs before the members are destroyed, so the windows are shut down while the server is
    // still there.
    ~Tour() override { MainWindowManager::instance().shutdown(); }

    /// Saves what `window` shows as `name` and checks that it is a real picture.
    void keep(const QWidget* window, const char* name)
    {
        // ASSERT leaves only this function: a missing window fails the test, but the tour goes on.
        ASSERT_TRUE(window && window->isVisible()) << name;
        const QImage picture = tour::shoot(window, QString::fromLatin1(name));
        EXPECT_FALSE(picture.isNull()) << name;
        EXPECT_GE(tour::distinctColours(picture), kFewestColours) << name << " looks blank";
    }

    test::LocalServer server;
    RealPointer pointer;
};

TEST_F(Tour, EveryScreenFromSignInOnShowsAPicture)
{
    ASSERT_TRUE(RealPointer::available());
    LoginCoordinator::instance().triggerLogin();
    LoginWindow* page = LoginCoordinator::instance().loginWindow();
    ASSERT_TRUE(page);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page->window()));
    keep(page->window(), "01-login");

    // The agreement is ticked before the sign-in button is pressed.
    pointer.click(child<HiDpiCheckBox>(page, "checkAgreement"));
    pointer.click(child<QPushButton>(page, "buttonRefreshYQ"));
    ASSERT_TRUE(test::waitUntil([&] { return page->oauthDialog(Messenger::YQ) != nullptr; }));
    LoginWebDialog* dialog = page->oauthDialog(Messenger::YQ);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // A null point means that the user's link was not found on the page.
    const QPoint link = test::webElementCentre(dialog->webView(), test::kUninvitedUser);
    ASSERT_FALSE(link.isNull()) << "the sign-in page never listed its users";
    keep(dialog, "02-sign-in-page");

    // A newcomer who was not invited yet.
    QSignalSpy success(page, &LoginWindow::loginSuccess);
    pointer.clickAt(link);
    ASSERT_TRUE(test::waitUntil([&] { return page->isInvitationPageShowing(); }));
    auto* input = child<QLineEdit>(page, "lineEditInviteCode");
    // Visible is not enough: the page must also sit at (0, 0) in its parent, or the picture could
    // catch it out of place.
    ASSERT_TRUE(test::waitUntil([&] {
        return input->isVisible() && child<QWidget>(page, "loginInvitationWidget")->pos().isNull();
    }));
    keep(page->window(), "03-invitation");

    pointer.click(input);
    pointer.type(test::kInvitationCode);
    pointer.click(child<QPushButton>(page, "buttonInviteConfirm"));
    ASSERT_TRUE(test::waitUntil([&] { return !success.isEmpty(); }));
    // The login window goes away after success, so `page` is not used from here on.
    ASSERT_TRUE(
        test::waitUntil([] { return LoginCoordinator::instance().loginWindow() == nullptr; }));
    // Waits for the toast to go, so that it is not in the way of the last picture.
    ASSERT_TRUE(test::waitUntil([] { return ToastWidget::current() == nullptr; }));
    keep(frontWindow(), "04-after-sign-in");
}

}
