#include "app/session/LoginLink.h"

#include "login/LoginCoordinator.h"
#include "mainwindow/MainWindowManager.h"

namespace lumiaro {

void linkLoginFlow(LoginCoordinator& login, RedDotService& redDots)
{
    login.setNavigator(&MainWindowManager::instance());
    login.setRedDots(&redDots);
}

}
