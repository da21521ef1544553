#include "app/session/LoginLink.h"

#include "login/LoginCoordinator.h"
#include "mainwindow/MainWindowManager.h"

namespace lumiaro {

void linkLoginFlow(LoginCoordinator& login, MainWindowManager& windows, RedDotService& redDots)
{
    login.setNavigator(&windows);
    login.setRedDots(&redDots);
}

}
