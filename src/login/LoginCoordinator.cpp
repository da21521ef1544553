#include "login/LoginCoordinator.h"

#include "account/AgentInfoManager.h"
#include "account/UserDatabaseManager.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "login/LoginWindow.h"
#include "login/MainWindowManager.h"
#include "mailbox/RedDotService.h"
#include "net/session/UserAuth.h"
#include "net/session/UserSession.h"
#include "settings/sync/SettingsSyncService.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace lumiaro {
namespace {

constexpr char kTag[] = "LoginCoordinator";
constexpr char kDefaultLogoutText[] = "您的登录态已过期，请重新登录";

/// Runs `work` on the application object's thread once the current event has been handled.
template <typename Work>
void onNextTick(Work work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}

LoginCoordinator& LoginCoordinator::instance()
{
    static LoginCoordinator coordinator;
    return coordinator;
}

LoginCoordinator::LoginCoordinator()
{
    UserSession& session = UserSession::instance();
    // The server or an expired token ends the session from inside a reply handler, on any
    // thread; the logout itself always runs later on the GUI thread.
    connect(
        &session, &UserSession::forcedLogoutRequested, this,
        [this](const QString& message) { triggerLogoutAndToast(message); }, Qt::DirectConnection);
    connect(&session, &UserSession::aboutToLogout, this, [] {
        UserDatabaseManager::instance().close();
        AgentInfoManager::instance().clearCache();
        AgentInfoManager::instance().close();
    });
}

LoginCoordinator::~LoginCoordinator() = default;

LoginWindow* LoginCoordinator::loginWindow() const
{
    return m_loginWindow.data();
}

void LoginCoordinator::triggerLogin()
{
    UserSession& session = UserSession::instance();
    const bool hasUserId = !session.userId().isEmpty();
    const bool tokenValid = UserAuth::instance().isRefreshTokenValid();
    const bool loggedIn = hasUserId && tokenValid;
    writeLog(LogInfo, kTag, "triggerLogin: hasUserId=%d, tokenValid=%d, loggedIn=%d",
             hasUserId ? 1 : 0, tokenValid ? 1 : 0, loggedIn ? 1 : 0);
    if (!loggedIn) {
        session.logout();
        openLoginWindow();
        return;
    }
    session.markLoggedIn();
    establishSession();
    onLogin();
}

void LoginCoordinator::triggerLogout(bool relaunchLoginFlow)
{
    writeLog(LogInfo, kTag, "triggerLogout: posting to next event loop tick, relaunchLoginFlow=%d",
             relaunchLoginFlow ? 1 : 0);
    onNextTick([this, relaunchLoginFlow] { triggerLogoutImpl(relaunchLoginFlow); });
}

void LoginCoordinator::triggerLogoutAndToast(const QString& text)
{
    writeLog(LogInfo, kTag,
             "triggerLogoutAndToast: posting to next event loop tick, relaunchLoginFlow=%d", 1);
    onNextTick([this, text] {
        m_pendingToast = text.isEmpty() ? QString::fromUtf8(kDefaultLogoutText) : text;
        triggerLogoutImpl(true);
    });
}

void LoginCoordinator::triggerLogoutImpl(bool relaunchLoginFlow)
{
    writeLog(LogInfo, kTag, "triggerLogoutImpl");
    UserSession& session = UserSession::instance();
    if (!session.isLoggedIn()) {
        writeLog(LogInfo, kTag, "triggerLogoutImpl: 已登出，跳过重复登出");
        m_pendingToast.clear();
        return;
    }
    session.logout();
    clearSession();
    SettingsSyncService::instance().resetSession();
    RedDotService::instance().clear();
    MainWindowManager::instance().closeMainWs();
    if (m_loginWindow)
        m_loginWindow->close();
    if (relaunchLoginFlow)
        triggerLogin();
}

void LoginCoordinator::onLogin()
{
    writeLog(LogInfo, kTag, "onLogin");
    const quint64 epoch = m_sessionEpoch;
    RedDotService::instance().fetchRedDotInfo({});
    SettingsSyncService::instance().fetchFromServer([this, epoch](bool ok) {
        // A logout while the settings were on their way ends this sign-in: nothing opens.
        if (epoch != m_sessionEpoch || !UserSession::instance().isLoggedIn()) {
            writeLog(LogInfo, kTag, "onLogin: settings fetch done after the session ended, skip");
            return;
        }
        writeLog(LogInfo, kTag, "onLogin: settings fetch done, success=%d, opening main window",
                 ok ? 1 : 0);
        openSignedInWindow();
    });
}

void LoginCoordinator::openLoginWindow()
{
    writeLog(LogInfo, kTag, "openLoginWindow (S8: host page stack)");
    clearSession();
    MainWindowManager& manager = MainWindowManager::instance();
    LoginWindow* page = manager.showPage<LoginWindow>(m_pendingToast);
    if (page)
        manager.raiseHostWindow();
    m_loginWindow = page;
    m_pendingToast.clear();
    if (!page)
        return;
    connect(page, &LoginWindow::loginSuccess, this, [this] {
        establishSession();
        onLogin();
    });
    connect(page, &LoginWindow::loginCancel, this, [this] {
        writeLog(LogInfo, kTag, "login cancelled by user, destroying host and quitting");
        quitApplication();
    });
}

void LoginCoordinator::openSignedInWindow()
{
    MainWindowManager& manager = MainWindowManager::instance();
    MainWindow* host = manager.ensureHostWindow();
    if (!host)
        return;
    // The finished login page leaves; the host shows its own background until the pages of
    // the signed-in user come.
    if (m_loginWindow)
        host->destroyPage(m_loginWindow);
    manager.raiseHostWindow();
}

void LoginCoordinator::establishSession()
{
    UserConfig::setUserId(UserSession::instance().userId());
    emit sessionEstablished();
}

void LoginCoordinator::clearSession()
{
    ++m_sessionEpoch;
    UserConfig::setUserId({});
    emit sessionCleared();
}

void LoginCoordinator::quitApplication()
{
    onNextTick([] {
        MainWindowManager::instance().closeMainWs();
        QCoreApplication::quit();
    });
}

}
