#include "app/session/LoginLink.h"

#include "login/LoginCoordinator.h"
#include "mainwindow/MainWindowManager.h"

namespace lumiaro {

void linkLoginFlow()
{
    LoginCoordinator::instance().setNavigator(&MainWindowManager::instance());
}

}
