/*
 * Decides which file holds one user's agent list and leaves reading and writing it to `ListFile`.
 * `forUser` is the way in, since the constructor is private, and it answers an object only for a
 * user id that yields a folder. The file name is settled once, in the constructor, so an object
 * keeps its file even if the environment changes later.
 */
#include "account/AgentInfoStorage.h"

#include "account/UserFolders.h"
#include "core/environment/EnvironmentManager.h"
#include "core/log/Log.h"
#include "proto/e_common.pb.h"

namespace {

constexpr const char* kLogTag = "AgentInfoStorage";

QString fileName()
{
    using Environment = lumiaro::EnvironmentManager::Environment;
    // Gray shares production's list.
    return lumiaro::EnvironmentManager::current() == Environment::Test
               ? QStringLiteral("agent_list_test.pb")
               : QStringLiteral("agent_list_prod.pb");
}

}

std::unique_ptr<AgentInfoStorage> AgentInfoStorage::forUser(const QString& userId)
{
    const QString folder = userDbFolder(userId);
    if (folder.isEmpty()) {
        writeLog(LogWarning, kLogTag, "初始化失败: 用户 id 不能用作目录名");
        return nullptr;
    }
    // `std::make_unique` cannot reach the private constructor, hence the plain `new`.
    return std::unique_ptr<AgentInfoStorage>(new AgentInfoStorage(folder));
}

AgentInfoStorage::AgentInfoStorage(const QString& folder)
    : m_file(QStringLiteral("%1/%2").arg(folder, fileName()), kLogTag)
{
    writeLog(LogInfo, kLogTag, "初始化，缓存路径: %s", qUtf8Printable(m_file.path()));
}

std::vector<nexo::qz::common::AgentInfo> AgentInfoStorage::load() const
{
    return m_file.load<nexo::qz::common::AgentInfo>();
}

bool AgentInfoStorage::save(const std::vector<nexo::qz::common::AgentInfo>& agents) const
{
    return m_file.save(agents);
}
