#include "app/links/HostNavTarget.h"

#include "app/VyrApp.h"
#include "app/launch/AppLaunchReporter.h"
#include "chat/input/feedback/FeedbackUtils.h"
#include "commerce/views/EnergyExchangeOpener.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "mainwindow/MainWindowManager.h"
#include "roomscene/RoomScenePage.h"

#include <QTimer>

namespace lumiaro {
namespace {

constexpr char kTag[] = "NavRouter";
const QString kPurchasesNotice = QStringLiteral("内部测试中，暂不开放充值功能");

/// Where a toast or a page opened by a link attaches: the current page, else the content area.
QWidget* anchorOfHost()
{
    MainWindow* host = MainWindowManager::instance().hostWindow();
    if (!host)
        return nullptr;
    return host->currentPage() ? host->currentPage() : host->contentArea();
}

}

void HostNavTarget::activateMainWindow(int source)
{
    if (VyrApp* app = VyrApp::instance()) {
        app->activateMainWindow(source);
        return;
    }
    // Without the application object, as under a test's own, the same report and the window.
    AppLaunchReporter::instance().reportHotLaunch(source);
    MainWindowManager::instance().raiseHostWindow();
}

void HostNavTarget::showToast(const QString& text)
{
    MainWindowManager::instance().showToast(text);
}

bool HostNavTarget::hasChatPage() const
{
    return MainWindowManager::instance().chatPage() != nullptr;
}

QString HostNavTarget::currentAgentId() const
{
    return UserConfig::getCurrentAgentId();
}

bool HostNavTarget::switchToAgent(const QString& agentId, QString* reason)
{
    return MainWindowManager::instance().SwitchToAgent(agentId, reason);
}

bool HostNavTarget::activateChatPage()
{
    return MainWindowManager::instance().activateChatPage();
}

bool HostNavTarget::openRoomScene()
{
    MainWindowManager& navigator = MainWindowManager::instance();
    navigator.openRoomScene();
    return navigator.roomScene() != nullptr;
}

bool HostNavTarget::openMailboxOfRoomScene()
{
    auto* page = qobject_cast<roomscene::RoomScenePage*>(MainWindowManager::instance().roomScene());
    if (!page)
        return false;
    QTimer::singleShot(0, page, [page] {
        try {
            page->openMailbox(false);
        } catch (...) {
            writeLog(LogWarning, "RoomScenePage", "open mailbox by route failed");
        }
    });
    return true;
}

void HostNavTarget::openBotSelection()
{
    MainWindowManager::instance().openBotSelection();
}

void HostNavTarget::showPurchasesNotice()
{
    MainWindowManager::instance().showToast(kPurchasesNotice);
}

bool HostNavTarget::showEnergyExchange(int scene, int from)
{
    writeLog(LogInfo, kTag, "energy exchange asked for: scene=%d from=%d", scene, from);
    return showEnergyExchangeDialog(MainWindowManager::instance().commerce(), anchorOfHost(), scene,
                                    from)
           != nullptr;
}

bool HostNavTarget::openSettings(int tab)
{
    writeLog(LogInfo, kTag, "settings asked for: tab=%d", tab);
    return MainWindowManager::instance().openSettings(tab) != nullptr;
}

void HostNavTarget::openFeedback()
{
    FeedbackUtils::openFeedbackPage(anchorOfHost());
}

}
