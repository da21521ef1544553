/*
 * Carries out the router's routes by forwarding them to the navigator, the user session and the
 * dialogs. Most methods are a single call whose outcome is turned into the bool the router maps to
 * its result code. Toasts go through the navigator, while the energy exchange and the feedback
 * page are laid over an anchor widget picked at the moment of the call.
 */
#include "app/links/HostNavTarget.h"

#include "app/launch/AppLaunchReporter.h"
#include "chat/input/feedback/FeedbackUtils.h"
#include "commerce/views/EnergyExchangeOpener.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "mainwindow/MainWindowManager.h"
#include "net/UserSession.h"
#include "roomscene/RoomScenePage.h"

#include <QTimer>

namespace lumiaro {
namespace {

constexpr char kTag[] = "NavRouter";
const QString kPurchasesNotice = QStringLiteral("内部测试中，暂不开放充值功能");

/// Where a toast or a page opened by a link attaches: the current page, else the content area.
QWidget* anchorOfHost(const MainWindowManager& windows)
{
    // Null when there is no host window yet, so whatever takes the anchor has to cope with a null
    // parent.
    MainWindow* host = windows.hostWindow();
    if (!host)
        return nullptr;
    return host->currentPage() ? host->currentPage() : host->contentArea();
}

}

HostNavTarget::HostNavTarget(MainWindowManager& windows, Activate activate,
                             AppLaunchReporter* launches)
    : m_windows(windows)
    , m_activate(std::move(activate))
    , m_launches(launches)
{
}

void HostNavTarget::activateMainWindow(int source)
{
    // A callback that returns true ends the work here, so the launch report and the raising below
    // run only when it is empty or returned false.
    if (m_activate && m_activate(source))
        return;
    // Without the application object, as under a test's own, the same report and the window.
    if (m_launches)
        m_launches->reportHotLaunch(source);
    m_windows.raiseHostWindow();
}

void HostNavTarget::showToast(const QString& text)
{
    m_windows.showToast(text);
}

bool HostNavTarget::hasChatPage() const
{
    return m_windows.chatPage() != nullptr;
}

bool HostNavTarget::isSignedIn() const
{
    return UserSession::instance().isLoggedIn();
}

QString HostNavTarget::currentAgentId() const
{
    return UserConfig::getCurrentAgentId();
}

bool HostNavTarget::switchToAgent(const QString& agentId, QString* reason)
{
    return m_windows.SwitchToAgent(agentId, reason);
}

bool HostNavTarget::activateChatPage()
{
    return m_windows.activateChatPage();
}

bool HostNavTarget::openRoomScene()
{
    m_windows.openRoomScene();
    // The navigator's call gives no result that is used here, so success is read from whether a
    // room scene exists afterwards.
    return m_windows.roomScene() != nullptr;
}

bool HostNavTarget::openMailboxOfRoomScene()
{
    // The cast also gives null for a null scene, so one test covers both no scene and a scene of
    // another type.
    auto* page = qobject_cast<roomscene::RoomScenePage*>(m_windows.roomScene());
    if (!page)
        return false;
    // The page is the timer's context: if it is destroyed before the next turn, the call is
    // dropped. True therefore means the opening was scheduled, not that the mailbox is already
    // showing.
    QTimer::singleShot(0, page, [page] { page->openMailboxByRoute(); });
    return true;
}

void HostNavTarget::openBotSelection()
{
    m_windows.openBotSelection();
}

void HostNavTarget::showPurchasesNotice()
{
    m_windows.showToast(kPurchasesNotice);
}

bool HostNavTarget::showEnergyExchange(int scene, int from)
{
    writeLog(LogInfo, kTag, "energy exchange asked for: scene=%d from=%d", scene, from);
    return showEnergyExchangeDialog(m_windows.commerce(), anchorOfHost(m_windows), scene, from)
           != nullptr;
}

bool HostNavTarget::openSettings(int tab)
{
    writeLog(LogInfo, kTag, "settings asked for: tab=%d", tab);
    return m_windows.openSettings(tab) != nullptr;
}

void HostNavTarget::openFeedback()
{
    FeedbackUtils::openFeedbackPage(anchorOfHost(m_windows));
}

}
