#pragma once

#include "account/UserFolders.h"
#include "core/config/UserConfig.h"

#include <QDir>
#include <QString>

namespace test {

/// Forgets what an earlier case of the same process stored of the signed-in user's skins: the
/// skin in effect for `agentId`, the two switches and the cached lists.
inline void forgetSkins(const QString& agentId)
{
    UserConfig::setSkinMaterialBytes(agentId, {});
    UserConfig::setSkinExpireMs(agentId, 0);
    UserConfig::setSkinExpireSource(agentId, 0);
    UserConfig::setRandomSkinEnabled(true);
    UserConfig::setSkinDesktopSyncEnabled(false);
    QDir folder(userDbFolder(UserConfig::userId()));
    folder.remove(QStringLiteral("daily_skin_list.pb"));
    folder.remove(QStringLiteral("daily_inspiration_skin.pb"));
}

}
