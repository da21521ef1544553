/*
 * Takes the user from launch to the chat room and back out on logout. triggerLogin leads to the
 * login page or straight to onLogin, which opens the first step still missing: onboarding,
 * character choice or the chat room. Pages report back by signals that move the flow on. Logouts
 * and quits are posted to the event loop instead of running in place. Replies from the server
 * compare the session epoch they captured with the current one, which clearSession advances, so an
 * answer that belongs to an ended session opens nothing.
 */
#include "login/LoginCoordinator.h"

#include "account/AgentInfoManager.h"
#include "account/ChatRoomInfoDatabase.h"
#include "account/UserDatabaseManager.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "login/LoginNavigator.h"
#include "login/LoginWindow.h"
#include "mailbox/RedDotService.h"
#include "net/UserAuth.h"
#include "net/UserSession.h"
#include "onboarding/BotSelectionHelper.h"
#include "onboarding/BotSelectionWindow.h"
#include "onboarding/OnboardingWindow.h"
#include "settings/sync/SettingsSyncService.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace lumiaro {
namespace {

constexpr char kTag[] = "LoginCoordinator";
constexpr char kDefaultLogoutText[] = "您的登录态已过期，请重新登录";

/// Runs `work` on the thread of `context` once the current event has been handled, unless
/// `context` is gone by then.
template <typename Work>
void onNextTick(QObject* context, Work work)
{
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

}

LoginCoordinator::LoginCoordinator(SettingsSyncService& sync, AgentInfoManager& agents,
                                   QObject* parent)
    : QObject(parent)
    , m_sync(sync)
    , m_agents(agents)
{
    UserSession& session = UserSession::instance();
    // The server or an expired token ends the session from inside a reply handler, on any
    // thread; the logout itself always runs later on the GUI thread.
    connect(
        &session, &UserSession::forcedLogoutRequested, this,
        [this](const QString& message) { triggerLogoutAndToast(message); }, Qt::DirectConnection);
    connect(
        &session, &UserSession::logoutRequested, this, [this] { triggerLogout(true); },
        Qt::DirectConnection);
    // No connection type is given, so Qt runs this in place when the signal is emitted on this
    // object's thread and queues it otherwise.
    connect(&session, &UserSession::aboutToLogout, this, [this] {
        UserDatabaseManager::instance().close();
        m_agents.clearCache();
        m_agents.close();
    });
}

LoginCoordinator::~LoginCoordinator() = default;

void LoginCoordinator::setRedDots(RedDotService* redDots)
{
    m_redDots = redDots;
}

void LoginCoordinator::setNavigator(LoginNavigator* navigator)
{
    m_navigator = navigator;
}

LoginNavigator* LoginCoordinator::navigator(const char* caller) const
{
    // The null pointer is still returned after the warning, so callers have to test the result;
    // the caller's name in the log tells which step was dropped.
    if (!m_navigator)
        writeLog(LogWarning, kTag, "%s: no navigator, abort", caller);
    return m_navigator;
}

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
    // A known user id with an expired refresh token also ends up here, and that old session is
    // logged out before the login page opens.
    if (!loggedIn) {
        emit aboutToClearSession();
        session.logout();
        openLoginWindow();
        return;
    }
    // The logged-in state is tested again by the settings reply and by triggerLogoutImpl, so it is
    // set before the steps that lead there.
    session.markLoggedIn();
    establishSession();
    onLogin();
}

void LoginCoordinator::triggerLogout(bool relaunchLoginFlow)
{
    writeLog(LogInfo, kTag, "triggerLogout: posting to next event loop tick, relaunchLoginFlow=%d",
             relaunchLoginFlow ? 1 : 0);
    onNextTick(this, [this, relaunchLoginFlow] { triggerLogoutImpl(relaunchLoginFlow); });
}

void LoginCoordinator::triggerLogoutAndToast(const QString& text)
{
    writeLog(LogInfo, kTag,
             "triggerLogoutAndToast: posting to next event loop tick, relaunchLoginFlow=%d", 1);
    // The toast is set inside the posted call, because the request may come from another thread
    // while m_pendingToast belongs to this object's. The text is captured by value, since the
    // caller's string may be gone by then.
    onNextTick(this, [this, text] {
        m_pendingToast = text.isEmpty() ? QString::fromUtf8(kDefaultLogoutText) : text;
        triggerLogoutImpl(true);
    });
}

void LoginCoordinator::triggerLogoutImpl(bool relaunchLoginFlow)
{
    writeLog(LogInfo, kTag, "triggerLogoutImpl");
    UserSession& session = UserSession::instance();
    // Several logout requests can be queued together. The first ends the session; one that finds
    // it ended stops here and drops its toast, so the text cannot turn up on a later login page.
    if (!session.isLoggedIn()) {
        writeLog(LogInfo, kTag, "triggerLogoutImpl: 已登出，跳过重复登出");
        m_pendingToast.clear();
        return;
    }
    // Listeners are told before logout(), while the session is still in place.
    emit aboutToClearSession();
    session.logout();
    // This advances the epoch, which turns away room and settings replies still on their way. With
    // a relaunch, openLoginWindow advances it once more, which does no harm as epochs are only
    // compared for equality.
    clearSession();
    m_sync.resetSession();
    if (m_redDots)
        m_redDots->clear();
    if (LoginNavigator* windows = navigator("triggerLogoutImpl"))
        windows->closeMainWs();
    if (m_botSelectionWindow)
        m_botSelectionWindow->close();
    if (m_loginWindow)
        m_loginWindow->close();
    // The pending toast has to survive until here: triggerLogin reaches openLoginWindow, which
    // hands it to the new page.
    if (relaunchLoginFlow)
        triggerLogin();
}

void LoginCoordinator::onLogin()
{
    writeLog(LogInfo, kTag, "onLogin");
    const bool tutorialShown = UserConfig::isTutorialCarouselShown();
    const bool passportShown = UserConfig::isPassportShown();
    const QString agentId = UserConfig::getCurrentAgentId();
    // Only the parts not yet shown are asked for: with the tutorial seen and the passport not, the
    // arguments are false and true. The flow stops here and resumes from onOnboardingFinished.
    if (!tutorialShown || !passportShown) {
        writeLog(LogInfo, kTag,
                 "onLogin: 需要展示引导页 pv=%d tutorial=%d passport=%d (needBot=%d 另行切页)", 0,
                 tutorialShown ? 0 : 1, passportShown ? 0 : 1, agentId.isEmpty() ? 1 : 0);
        openOnboardingWindow(!tutorialShown, !passportShown);
        return;
    }
    if (agentId.isEmpty()) {
        openBotSelectionWindow();
        return;
    }
    ChatRoomInfoDatabase* database = UserDatabaseManager::instance().chatRoomInfoDb();
    if (!database) {
        writeLog(LogWarning, kTag, "onLogin: chatRoomInfoDb is null, opening bot selection");
        openBotSelectionWindow();
        return;
    }
    const std::optional<nexo::qz::common::ChatRoomInfo> room = database->queryByAgentId(agentId);
    // An agent id without a stored room cannot be opened, so the user chooses again, and that
    // choice requests the room.
    if (!room) {
        writeLog(LogInfo, kTag, "onLogin: no chatRoomInfo for agentId=%s, opening bot selection",
                 qUtf8Printable(agentId));
        openBotSelectionWindow();
        return;
    }
    emit chatRoomFound(UserSession::instance().userId(), agentId);
    writeLog(LogInfo, kTag,
             "onLogin: fetching user settings before opening chat room for agentId=%s",
             qUtf8Printable(agentId));
    // The red dots are fetched alongside the settings, and the chat room does not wait for them.
    if (m_redDots)
        m_redDots->fetchRedDotInfo({});
    openChatRoomAfterSettings(*room, "onLogin: settings fetch done, success=%d, opening chat room");
}

// `line` is a format with one %d for the success flag. Only the pointer is captured, so the text
// must outlive the request, as the string literals passed here do; the room itself is copied.
void LoginCoordinator::openChatRoomAfterSettings(const nexo::qz::common::ChatRoomInfo& room,
                                                 const char* line)
{
    const quint64 epoch = m_sessionEpoch;
    m_sync.fetchFromServer([this, guard = QPointer(this), epoch, room, line](bool ok) {
        // The reply may come after the coordinator is gone, so the guard is tested before any
        // member is touched.
        if (!guard)
            return;
        // A logout while the settings were on their way ends this sign-in: nothing opens.
        if (epoch != m_sessionEpoch || !UserSession::instance().isLoggedIn()) {
            writeLog(LogInfo, kTag, "settings fetch done after the session ended, skip");
            return;
        }
        // A failed fetch is only logged; the chat room opens either way.
        writeLog(LogInfo, kTag, line, ok ? 1 : 0);
        if (LoginNavigator* windows = navigator("openChatRoomAfterSettings"))
            windows->openChatRoomWindow(room);
    });
}

void LoginCoordinator::openOnboardingWindow(bool needTutorial, bool needPassport)
{
    if (m_onboardingWindow) {
        writeLog(LogInfo, kTag, "openOnboardingWindow: onboarding already in progress, skip");
        return;
    }
    writeLog(LogInfo, kTag, "openOnboardingWindow");
    LoginNavigator* windows = navigator("openOnboardingWindow");
    OnboardingWindow* page = windows ? windows->showPage<OnboardingWindow>() : nullptr;
    if (page)
        windows->raiseHostWindow();
    // A null page is stored too, so a failed attempt does not count as onboarding in progress and
    // a later call can try again.
    m_onboardingWindow = page;
    if (!page)
        return;
    QList<int> pages;
    if (needTutorial)
        pages.append(TutorialCarouselPage);
    if (needPassport)
        pages.append(PassportPage);
    // The signals are connected before showPage, so none raised while the pages are being shown is
    // missed.
    connect(page, &OnboardingWindow::finished, this, &LoginCoordinator::onOnboardingFinished);
    connect(page, &OnboardingWindow::userClosed, this, &LoginCoordinator::onOnboardingUserClosed);
    page->showPage(pages);
}

void LoginCoordinator::onOnboardingFinished()
{
    writeLog(LogInfo, kTag, "onboarding finished, continue login flow");
    // Cleared before onLogin, which may need onboarding again and would otherwise be stopped by
    // the in-progress check.
    m_onboardingWindow.clear();
    // With an agent already chosen, onLogin checks all steps afresh; without one, the choice is
    // the next step and the onboarding flags are not read again.
    if (!UserConfig::getCurrentAgentId().isEmpty())
        onLogin();
    else
        openBotSelectionWindow();
}

void LoginCoordinator::onOnboardingUserClosed()
{
    writeLog(LogInfo, kTag, "onboarding closed by user, destroying host and quitting");
    m_onboardingWindow.clear();
    quitApplication();
}

void LoginCoordinator::openBotSelectionWindow()
{
    writeLog(LogInfo, kTag, "openBotSelectionWindow (S8: host page stack)");
    LoginNavigator* windows = navigator("openBotSelectionWindow");
    BotSelectionWindow* page = windows ? windows->showPage<BotSelectionWindow>(m_agents) : nullptr;
    if (page)
        windows->raiseHostWindow();
    m_botSelectionWindow = page;
    if (!page)
        return;
    // The page is passed along with the agent id so that onBotSelected can tell which page a
    // choice came from.
    connect(page, &BotSelectionWindow::botSelected, this,
            [this, page](const QString& agentId) { onBotSelected(page, agentId); });
    connect(page, &BotSelectionWindow::userClosed, this, [this] {
        writeLog(LogInfo, kTag,
                 "bot selection window closed by user, destroying host and quitting");
        quitApplication();
    });
}

void LoginCoordinator::onBotSelected(BotSelectionWindow* page, const QString& agentId)
{
    // One choice per page at a time: rooms and settings answer in their own order, and a second
    // choice could open one character's room while the other is stored as the current one.
    if (m_choosingOn && m_choosingOn == page) {
        writeLog(LogInfo, kTag, "botSelected: agentId=%s ignored, an earlier choice is on its way",
                 qUtf8Printable(agentId));
        return;
    }
    writeLog(LogInfo, kTag, "botSelected: agentId=%s", qUtf8Printable(agentId));
    // The page is remembered instead of a plain flag, so a choice pending on one page does not
    // block another page. After a successful room reply it stays set, which keeps further choices
    // on that page ignored while the settings load.
    m_choosingOn = page;
    const quint64 epoch = m_sessionEpoch;
    BotSelectionHelper::getChatRoomInfoWithAgentId(
        agentId, [this, epoch, agentId](bool ok, const nexo::qz::common::ChatRoomInfo& room) {
            if (epoch != m_sessionEpoch)
                return;
            if (!ok) {
                // The user stays on the page and may choose again.
                m_choosingOn.clear();
                writeLog(LogWarning, kTag, "getChatRoomInfoWithAgentId failed");
                return;
            }
            writeLog(LogInfo, kTag,
                     "getChatRoomInfoWithAgentId success, fetching user settings before opening "
                     "chat room");
            emit agentChosen(UserSession::instance().userId(), agentId);
            openChatRoomAfterSettings(room,
                                      "botSelected: settings fetch done, success=%d, opening chat "
                                      "room");
        });
}

void LoginCoordinator::openLoginWindow()
{
    writeLog(LogInfo, kTag, "openLoginWindow (S8: host page stack)");
    // The old user id is removed from the config before the page is created.
    clearSession();
    LoginNavigator* windows = navigator("openLoginWindow");
    LoginWindow* page = windows ? windows->showPage<LoginWindow>(m_pendingToast) : nullptr;
    if (page)
        windows->raiseHostWindow();
    m_loginWindow = page;
    // The page has received the text by now, so emptying it here shows the toast once only.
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

void LoginCoordinator::establishSession()
{
    // The config gets the user id before the signal, so listeners already find the new user there.
    UserConfig::setUserId(UserSession::instance().userId());
    emit sessionEstablished();
}

void LoginCoordinator::clearSession()
{
    // The epoch moves before the signal, so a request started by a listener already carries the
    // new value.
    ++m_sessionEpoch;
    UserConfig::setUserId({});
    emit sessionCleared();
}

void LoginCoordinator::quitApplication()
{
    // Quitting is posted so that the page whose signal led here can return from it before the
    // windows close.
    onNextTick(this, [this] {
        if (LoginNavigator* windows = navigator("quitApplication"))
            windows->closeMainWs();
        QCoreApplication::quit();
    });
}

}
