#include "app/links/CommerceLink.h"

#include "app/links/OpenNavUrl.h"
#include "commerce/CommerceService.h"
#include "commerce/views/membership/MembershipPageHost.h"
#include "commerce/views/membership/MembershipWindow.h"
#include "commerce/views/pay/KassoPayBridge.h"
#include "login/LoginCoordinator.h"
#include "mainwindow/MainWindowManager.h"
#include "pet/skin/DailySkinManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThreadPool>

namespace lumiaro {
namespace {

/// The membership page in the host window: the one in its stack again, else a new one, with the
/// page on show kept to go back to.
QWidget* showMembershipPage(MainWindowManager& manager, CommerceService& commerce, int fromId)
{
    MainWindow* host = manager.ensureHostWindow();
    if (!host)
        return nullptr;
    QWidget* page = host->findPage<MembershipWindow>();
    if (page)
        host->bringBack(page);
    else
        page = host->mountPage<MembershipWindow>(MainWindow::Mount::WithBack, commerce, fromId);
    if (page)
        manager.raiseHostWindow();
    return page;
}

}

void linkCommerce(MainWindowManager& windows, CommerceService& service, KassoPayBridge& pay,
                  botskin::DailySkinManager& skins, LoginCoordinator& login)
{
    CommerceService* commerce = &service;
    windows.setCommerce(service);
    // The hooks below outlive no navigator: each asks whether it is still there.
    const QPointer<MainWindowManager> navigator(&windows);
    commerce->setPageSessionSource([navigator](int pageId) {
        return navigator ? navigator->pageSessionId(pageId) : std::string();
    });
    commerce->setCashPayStarter(kassoPayStarter(pay));
    // What a payment killed half way left behind; off the GUI thread, as it walks the temp folder.
    QThreadPool::globalInstance()->start(
        [folder = QDir::tempPath()] { KassoPayBridge::removeStaleFolders(folder); });
    pay.setAnchorSource([navigator] {
        return navigator ? static_cast<QWidget*>(navigator->hostWindow()) : nullptr;
    });
    // The wallet is fetched and the heartbeat started by the chat room when it connects a room.
    // The goodbye beat still names the user and the character, so it goes before they are gone.
    QObject::connect(&login, &LoginCoordinator::aboutToClearSession, commerce,
                     &CommerceService::stopHeartBeat, Qt::UniqueConnection);
    QObject::connect(&login, &LoginCoordinator::sessionCleared, commerce,
                     &CommerceService::clearPrivilegeInfos, Qt::UniqueConnection);
    // The cashier of the user who leaves is no window for the next one.
    QObject::connect(&login, &LoginCoordinator::aboutToClearSession, &pay,
                     &KassoPayBridge::endPayment, Qt::UniqueConnection);
    // The server hears that the program leaves, not only that its beats stop.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, commerce,
                     &CommerceService::stopHeartBeat, Qt::UniqueConnection);

    MembershipPageHost host;
    host.showPage = [navigator,
                     commerce = QPointer<CommerceService>(commerce)](int fromId) -> QWidget* {
        return navigator && commerce ? showMembershipPage(*navigator, *commerce, fromId) : nullptr;
    };
    host.openLink = [](const QString& link) { openNavUrl(link, 0); };
    MembershipPageHost::install(std::move(host));

    // The daily skin of a user without a membership follows the wallet's last state.
    skins.setMembershipSource([commerce = QPointer<CommerceService>(commerce)] {
        return commerce && commerce->hasPrivilegeInfos() && commerce->privilegeInfos().isVip;
    });
    // The character picked on the character selection wears its skins from its first room on.
    QObject::connect(&login, &LoginCoordinator::agentChosen, &skins,
                     &botskin::DailySkinManager::setContext, Qt::UniqueConnection);
    // A membership that starts or ends changes which skins the character may wear.
    QObject::connect(commerce, &CommerceService::privilegeInfosUpdated, &skins,
                     [&skins](const commerce::PrivilegeInfos& info) {
                         skins.onPrivilegeInfosUpdated(info.isVip);
                     });
}

}
