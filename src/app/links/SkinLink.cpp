#include "app/links/SkinLink.h"

#include "core/config/UserConfig.h"
#include "login/LoginCoordinator.h"
#include "pet/skin/DailySkinManager.h"

namespace lumiaro {

void linkSkins()
{
    auto& login = LoginCoordinator::instance();
    auto& skins = botskin::DailySkinManager::instance();
    QObject::connect(&login, &LoginCoordinator::sessionEstablished, &skins, [&skins] {
        skins.setContext(UserConfig::userId(), UserConfig::getCurrentAgentId());
    });
    QObject::connect(&login, &LoginCoordinator::sessionCleared, &skins,
                     [&skins] { skins.setContext({}, {}); });
}

}
