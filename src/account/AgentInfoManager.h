#pragma once

#include "net/WireFwd.h"
#include "proto/e_common.pb.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class AgentInfoStorage;

/// What the server has said of each agent: a memory cache in front of the user's agent list file.
/// It forgets everything at logout. GUI thread.
class AgentInfoManager : public QObject {
    Q_OBJECT

public:
    using AgentInfo = nexo::qz::common::AgentInfo;
    using AgentMaterialInfo = nexo::qz::common::AgentMaterialInfo;

    /// Reads the signed-in user's file on first use. Its fetches in flight go with it. The
    /// application makes one and hands it down; a test builds its own.
    explicit AgentInfoManager(QObject* parent = nullptr);
    ~AgentInfoManager() override;

    std::optional<AgentInfo> find(const QString& agentId);
    /// The agents of the file that have an id, in its order.
    std::vector<AgentInfo> getAllCachedAgents();
    /// The nickname, or else the name; empty for an unknown agent. The one way an agent id
    /// becomes the name the user sees.
    QString getDisplayName(const QString& agentId);

    // The keys are in account/AgentMaterialKeys.h. What is missing reads as empty.
    std::optional<AgentMaterialInfo> findMaterialInfo(const QString& agentId,
                                                      const QString& moduleKey, const QString& key);
    QString getAgentMaterialUrl(const QString& agentId, const QString& moduleKey,
                                const QString& key);
    static QString materialUrlOf(const AgentInfo& agent, const QString& moduleKey,
                                 const QString& key);
    /// All materials of the float page, as one compact JSON object by material key.
    QString getCurrentAgentModuleMaterials(const QString& agentId);

    /// Replaces or appends one agent, and emits `agentInfoUpdated`.
    void updateCache(const AgentInfo& agent);
    /// Replaces the file with `agents`, in their order, unless there are none. Emits nothing.
    void updateCacheWithOrder(const std::vector<AgentInfo>& agents);
    /// Asks the server and calls `updateCache` with its answer.
    void fetchAndUpdate(const QString& agentId);

    /// For logout, followed by `close`.
    void clearCache();
    /// Lets go of the user's file and drops the fetches in flight, whose answers belong to the
    /// user who has left.
    void close();

signals:
    void agentInfoUpdated(const QString& agentId);

private:
    AgentInfoStorage* storage();
    /// Caches every agent of the file that has an id, and answers those, in file order.
    std::vector<AgentInfo> loadFromFile(AgentInfoStorage& storage);
    void storeInFile(AgentInfoStorage& storage, const AgentInfo& agent);
    void onAgentInfoReply(const nexo::qz::e_connect_server::Reply& reply);

    QHash<QString, AgentInfo> m_cache;
    std::unique_ptr<AgentInfoStorage> m_storage;
    /// The parent of the requests in flight.
    std::unique_ptr<QObject> m_fetches;
};
