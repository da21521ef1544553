#include "game/detect/GameInfoStorage.h"

#include "account/UserFolders.h"
#include "core/log/Log.h"
#include "proto/e_common.pb.h"

namespace lumiaro::game {
namespace {

constexpr const char* kLogTag = "GameInfoStorage";

}

std::unique_ptr<GameInfoStorage> GameInfoStorage::forUser(const QString& userId)
{
    const QString folder = userDbFolder(userId);
    if (folder.isEmpty()) {
        writeLog(LogWarning, kLogTag, "初始化失败: 用户 id 不能用作目录名");
        return nullptr;
    }
    return std::unique_ptr<GameInfoStorage>(new GameInfoStorage(folder));
}

GameInfoStorage::GameInfoStorage(const QString& folder)
    : m_file(QStringLiteral("%1/game_list.pb").arg(folder), kLogTag)
{
    writeLog(LogInfo, kLogTag, "初始化，缓存路径: %s", qUtf8Printable(m_file.path()));
}

std::vector<nexo::qz::common::GameInfo> GameInfoStorage::load() const
{
    return m_file.load<nexo::qz::common::GameInfo>();
}

bool GameInfoStorage::save(const std::vector<nexo::qz::common::GameInfo>& games) const
{
    return m_file.save(games);
}

}
