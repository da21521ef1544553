#pragma once

#include "net/WireFwd.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class AgentInfoStorage;
class NyoPbRequest;

namespace nexo::qz::common {
class AgentInfo;
class AgentMaterialInfo;
}

/// What the server has said of each agent: a memory cache in front of the user's agent list file.
/// It forgets everything at logout. GUI thread.
class AgentInfoManager : public QObject {
    Q_OBJECT

public:
    using AgentInfo = nexo::qz::common::AgentInfo;
    using AgentMaterialInfo = nexo::qz::common::AgentMaterialInfo;

    static AgentInfoManager& instance();

    std::optional<AgentInfo> find(const QString& agentId);
    /// The agents of the file, in its order.
    std::vector<AgentInfo> getAllCachedAgents();
    /// The nickname, or else the name; empty for an unknown agent.
    QString getDisplayName(const QString& agentId);

    // The keys are in account/AgentMaterialKeys.h. What is missing reads as empty.
    std::optional<AgentMaterialInfo> findMaterialInfo(const QString& agentId,
                                                      const QString& moduleKey, const QString& key);
    QString getAgentMaterialUrl(const QString& agentId, const QString& moduleKey,
                                const QString& key);
    static QString materialUrlOf(const AgentInfo& agent, const QString& moduleKey,
                                 const QString& key);
    /// All materials of the float page, as one compact JSON object.
    QString getCurrentAgentModuleMaterials(const QString& agentId);

    /// Replaces or appends one agent, and emits `agentInfoUpdated`.
    void updateCache(const AgentInfo& agent);
    /// Replaces the file with `agents`, in their order, unless there are none. Emits nothing.
    void updateCacheWithOrder(const std::vector<AgentInfo>& agents);
    /// Asks the server and calls `updateCache` with its answer.
    void fetchAndUpdate(const QString& agentId);

    void clearCache();
    /// Lets go of the user's file and drops the fetches in flight.
    void close();

signals:
    void agentInfoUpdated(const QString& agentId);

private:
    AgentInfoManager();
    ~AgentInfoManager() override;

    AgentInfoStorage* storage();
    /// Valid until the cache changes.
    const AgentInfo* lookUp(const QString& agentId);
    /// Caches the agents that have an id, and answers those.
    std::vector<AgentInfo> remember(std::vector<AgentInfo> agents);
    void storeInFile(const AgentInfo& agent);
    void onAgentInfoReply(const nexo::qz::e_connect_server::Reply& reply);

    QHash<QString, std::shared_ptr<const AgentInfo>> m_cache;
    std::unique_ptr<AgentInfoStorage> m_storage;
    std::unique_ptr<NyoPbRequest> m_request;
};
