#include "app/links/EnvironmentLink.h"

#include "account/UserDatabaseManager.h"
#include "app/console/EnvironmentSelectDialog.h"
#include "core/environment/EnvironmentManager.h"
#include "login/LoginCoordinator.h"

#include <QPointer>
#include <QWidget>

namespace lumiaro {
namespace {

void openSelection(QWidget* anchor)
{
    auto* dialog = new EnvironmentSelectDialog(int(EnvironmentManager::current()),
                                               anchor ? anchor->window() : nullptr);
    dialog->setConfirmCallback(&EnvironmentManager::switchEnvironment);
    dialog->show();
    dialog->raise();
}

}

void linkEnvironment(QObject* context, LoginCoordinator& login, std::function<void()> restart)
{
    EnvironmentManager& environment = EnvironmentManager::instance();
    QObject::connect(&environment, &EnvironmentManager::switchRequested, context, &openSelection);
    QObject::connect(&environment, &EnvironmentManager::logoutRequested, context,
                     [login = QPointer(&login)] {
                         if (login)
                             login->triggerLogout(false);
                     });
    QObject::connect(&environment, &EnvironmentManager::userDataRemovalRequested, context,
                     [] { UserDatabaseManager::instance().removeAllUserDatabases(); });
    QObject::connect(&environment, &EnvironmentManager::restartRequested, context,
                     [restart = std::move(restart)] {
                         if (restart)
                             restart();
                     });
}

}
