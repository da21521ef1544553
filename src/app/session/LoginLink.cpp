#include "app/session/LoginLink.h"

#include "login/LoginCoordinator.h"
#include "mainwindow/MainWindowManager.h"

namespace lumiaro {

void linkLoginFlow(RedDotService& redDots, SettingsSyncService& sync)
{
    LoginCoordinator& login = LoginCoordinator::instance();
    login.setNavigator(&MainWindowManager::instance());
    login.setRedDots(&redDots);
    login.setSettingsSync(sync);
}

}
