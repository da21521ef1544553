/*
 * Keeps agent records in a memory map backed by a file of the current user, and refreshes them
 * from the network. A lookup tries the map first and reads the file only on a miss, which fills
 * the map for later lookups. A change to one agent goes to the map, then the file, then out as a
 * signal, and a successful network reply takes that same path. The storage opens on first need and
 * stays bound to its user until close(). Memory and storage are dropped separately, by
 * clearCache() and close(), so switching users takes both.
 */
#include "account/AgentInfoManager.h"

#include "account/AgentInfoStorage.h"
#include "account/AgentMaterialKeys.h"
#include "core/log/Log.h"
#include "net/NyoPbRequest.h"
#include "net/UserSession.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include <google/protobuf/util/json_util.h>

namespace {

constexpr const char* kLogTag = "AgentInfoManager";

using nexo::qz::common::AgentInfo;
using nexo::qz::common::AgentMaterialInfo;

// Null when either the module or the key is missing. The pointer leads into the agent's own map,
// so it is valid only while that agent lives and is not changed.
const AgentMaterialInfo* materialIn(const AgentInfo& agent, const QString& moduleKey,
                                    const QString& key)
{
    const auto module = agent.materials().find(moduleKey.toStdString());
    if (module == agent.materials().end())
        return nullptr;
    const auto material = module->second.data().find(key.toStdString());
    return material == module->second.data().end() ? nullptr : &material->second;
}

/// The material as a JSON object, unset fields left out; nothing when it does not print as one.
std::optional<QJsonObject> materialJson(const AgentMaterialInfo& material)
{
    google::protobuf::util::JsonPrintOptions options;
    // Keeps the field names as the proto spells them; by default the printer would turn a name
    // such as nick_name into nickName.
    options.preserve_proto_field_names = true;
    std::string text;
    if (!google::protobuf::util::MessageToJsonString(material, &text, options).ok())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    // Text that fails to parse gives a null document, which is no object either, so this one check
    // covers both cases.
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

}

// m_fetches is a bare QObject that serves as parent of the network requests, so that replacing or
// destroying it deletes those in flight together.
AgentInfoManager::AgentInfoManager(QObject* parent)
    : QObject(parent)
    , m_fetches(std::make_unique<QObject>())
{
}

AgentInfoManager::~AgentInfoManager() = default;

// Once open, the storage is returned without looking at the user id again. A failure is not
// remembered, so a call made before the user id is known returns null and a later one tries again.
// The manager keeps ownership, and the pointer must not be held across close().
AgentInfoStorage* AgentInfoManager::storage()
{
    if (m_storage)
        return m_storage.get();
    const QString userId = UserSession::instance().userId();
    if (userId.isEmpty()) {
        writeLog(LogWarning, kLogTag, "storage: userId 为空，无法初始化存储");
        return nullptr;
    }
    m_storage = AgentInfoStorage::forUser(userId);
    if (!m_storage) {
        writeLog(LogWarning, kLogTag, "storage: userId 不能用作目录名，无法初始化存储");
        return nullptr;
    }
    writeLog(LogInfo, kLogTag, "storage: 已初始化");
    return m_storage.get();
}

// Copies the file's records into m_cache and returns them in file order, leaving out those without
// an id. A file record replaces the cached one of the same id, while cached agents that the file
// lacks stay.
std::vector<AgentInfo> AgentInfoManager::loadFromFile(AgentInfoStorage& storage)
{
    std::vector<AgentInfo> loaded = storage.load();
    m_cache.reserve(qsizetype(loaded.size()));
    std::vector<AgentInfo> withIds;
    withIds.reserve(loaded.size());
    for (AgentInfo& agent : loaded) {
        if (agent.agent_id().empty())
            continue;
        // The copy into the cache must come before the move below, which leaves the agent without
        // its contents.
        m_cache.insert(QString::fromStdString(agent.agent_id()), agent);
        withIds.push_back(std::move(agent));
    }
    return withIds;
}

// Returns a copy, so later cache changes do not reach the caller. Misses are not remembered: each
// lookup of an unknown id loads the file again.
std::optional<AgentInfo> AgentInfoManager::find(const QString& agentId)
{
    if (agentId.isEmpty()) {
        writeLog(LogInfo, kLogTag, "find: 空 agentId，返回 nullopt");
        return std::nullopt;
    }
    if (const auto hit = m_cache.constFind(agentId); hit != m_cache.cend())
        return *hit;
    if (AgentInfoStorage* file = storage()) {
        loadFromFile(*file);
        if (const auto hit = m_cache.constFind(agentId); hit != m_cache.cend())
            return *hit;
    }
    writeLog(LogInfo, kLogTag, "find: agentId=%s 未命中", qUtf8Printable(agentId));
    return std::nullopt;
}

// The list comes from the file, not from m_cache, so an agent held only in memory is not in it.
// The call also refreshes the cache from the file.
std::vector<AgentInfo> AgentInfoManager::getAllCachedAgents()
{
    AgentInfoStorage* file = storage();
    if (!file) {
        writeLog(LogWarning, kLogTag, "getAllCachedAgents: 存储未初始化");
        return {};
    }
    std::vector<AgentInfo> agents = loadFromFile(*file);
    writeLog(LogInfo, kLogTag, "getAllCachedAgents: 返回 %zu 个缓存 Agent（从文件读取）",
             agents.size());
    return agents;
}

QString AgentInfoManager::getDisplayName(const QString& agentId)
{
    if (agentId.isEmpty()) {
        writeLog(LogWarning, kLogTag, "getDisplayName: agentId 为空");
        return {};
    }
    const std::optional<AgentInfo> agent = find(agentId);
    if (!agent) {
        writeLog(LogWarning, kLogTag, "getDisplayName: agentId=%s 的info 为空",
                 qUtf8Printable(agentId));
        return {};
    }
    // The nickname wins over the name; with both unset the result is empty, as it is for an
    // unknown agent.
    if (!agent->nick_name().empty())
        return QString::fromStdString(agent->nick_name());
    return QString::fromStdString(agent->name());
}

// Takes the same two steps as materialIn, but logs which one failed. It returns a copy because the
// agent found here is a local that ends with the call.
std::optional<AgentMaterialInfo> AgentInfoManager::findMaterialInfo(const QString& agentId,
                                                                    const QString& moduleKey,
                                                                    const QString& key)
{
    const std::optional<AgentInfo> agent = find(agentId);
    if (!agent) {
        writeLog(LogWarning, kLogTag, "findMaterialInfo: agentId=%s 的 info 为空",
                 qUtf8Printable(agentId));
        return std::nullopt;
    }
    const auto module = agent->materials().find(moduleKey.toStdString());
    if (module == agent->materials().end()) {
        writeLog(LogWarning, kLogTag,
                 "findMaterialInfo: agentId=%s 的 materials 中未找到 moduleKey=%s",
                 qUtf8Printable(agentId), qUtf8Printable(moduleKey));
        return std::nullopt;
    }
    const auto material = module->second.data().find(key.toStdString());
    if (material == module->second.data().end()) {
        writeLog(LogWarning, kLogTag,
                 "findMaterialInfo: agentId=%s moduleKey=%s 的 data 中未找到 key=%s",
                 qUtf8Printable(agentId), qUtf8Printable(moduleKey), qUtf8Printable(key));
        return std::nullopt;
    }
    return material->second;
}

QString AgentInfoManager::getAgentMaterialUrl(const QString& agentId, const QString& moduleKey,
                                              const QString& key)
{
    if (agentId.isEmpty() || moduleKey.isEmpty() || key.isEmpty()) {
        writeLog(LogWarning, kLogTag, "getAgentMaterialUrl: agentId、moduleKey 或 key 为空");
        return {};
    }
    const std::optional<AgentMaterialInfo> material = findMaterialInfo(agentId, moduleKey, key);
    if (!material) {
        writeLog(LogWarning, kLogTag, "getAgentMaterialUrl, agentId=%s 中 %s 的materialInfo为空",
                 qUtf8Printable(agentId), qUtf8Printable(moduleKey));
        return {};
    }
    return QString::fromStdString(material->url());
}

// Reads the agent it is given, without the cache or a log line, so it also works on a reply that
// has not been cached yet.
QString AgentInfoManager::materialUrlOf(const AgentInfo& agent, const QString& moduleKey,
                                        const QString& key)
{
    const AgentMaterialInfo* material = materialIn(agent, moduleKey, key);
    return material ? QString::fromStdString(material->url()) : QString();
}

// Gives one compact JSON object with an entry per material key of the FloatPage module. A missing
// agent or module gives an empty string, but a module that is there without printable materials
// gives "{}".
QString AgentInfoManager::getCurrentAgentModuleMaterials(const QString& agentId)
{
    const QString moduleKey = QString::fromLatin1(AgentMaterialKeys::FloatPage);
    if (agentId.isEmpty()) {
        writeLog(LogWarning, kLogTag, "getCurrentAgentModuleMaterials: agentId 或 moduleKey 为空");
        return {};
    }
    const std::optional<AgentInfo> agent = find(agentId);
    if (!agent) {
        writeLog(LogWarning, kLogTag, "getCurrentAgentModuleMaterials: agentId=%s 的 info 为空",
                 qUtf8Printable(agentId));
        return {};
    }
    const auto module = agent->materials().find(AgentMaterialKeys::FloatPage);
    if (module == agent->materials().end()) {
        writeLog(LogWarning, kLogTag,
                 "getCurrentAgentModuleMaterials: agentId=%s 的 materials 中未找到 moduleKey=%s",
                 qUtf8Printable(agentId), qUtf8Printable(moduleKey));
        return {};
    }
    QJsonObject materials;
    // A material that does not print is skipped and the others are kept. The protobuf map has no
    // fixed order, but QJsonObject sorts its keys, so the text does not depend on it.
    for (const auto& [key, material] : module->second.data()) {
        if (std::optional<QJsonObject> json = materialJson(material))
            materials.insert(QString::fromStdString(key), *json);
    }
    return QString::fromUtf8(QJsonDocument(materials).toJson(QJsonDocument::Compact));
}

void AgentInfoManager::updateCache(const AgentInfo& agent)
{
    if (agent.agent_id().empty()) {
        writeLog(LogWarning, kLogTag, "updateCache: agentId 为空");
        return;
    }
    const QString agentId = QString::fromStdString(agent.agent_id());
    writeLog(LogInfo, kLogTag, "updateCache 被调用: agentId=%s, agentName=%s, cache_.size()=%d",
             agent.agent_id().c_str(), agent.nick_name().c_str(), int(m_cache.size()));
    m_cache.insert(agentId, agent);
    writeLog(LogInfo, kLogTag, "updateCache: 内存缓存已更新 agentId=%s", agent.agent_id().c_str());

    if (AgentInfoStorage* file = storage())
        storeInFile(*file, agent);
    else
        writeLog(LogWarning, kLogTag, "updateCache: storage 未初始化，跳过写文件 agentId=%s",
                 agent.agent_id().c_str());
    // Comes last, so a listener that calls find() gets the new record. It is sent even when there
    // was no storage to write to.
    emit agentInfoUpdated(agentId);
}

// Loads the whole list, changes one entry and saves the list again. A known agent keeps its place
// and a new one goes to the end: with A, B, C stored, updating B keeps that order, and adding D
// gives A, B, C, D.
void AgentInfoManager::storeInFile(AgentInfoStorage& storage, const AgentInfo& agent)
{
    std::vector<AgentInfo> agents = storage.load();
    const auto same = std::ranges::find_if(agents, [&agent](const AgentInfo& stored) {
        return stored.agent_id() == agent.agent_id();
    });
    if (same != agents.end()) {
        writeLog(LogInfo, kLogTag, "updateCache: 文件中已存在 agentId=%s，更新",
                 agent.agent_id().c_str());
        *same = agent;
    } else {
        writeLog(LogInfo, kLogTag, "updateCache: 文件中不存在 agentId=%s，添加",
                 agent.agent_id().c_str());
        agents.push_back(agent);
    }
    storage.save(agents);
    writeLog(LogInfo, kLogTag, "updateCache: 本地缓存文件地址=%s", qUtf8Printable(storage.path()));
}

// Saves the list in the order given, which is the order getAllCachedAgents() later returns. An
// empty list changes nothing, so it cannot be used to clear the agents. Cached agents missing from
// the list stay in memory, and no agentInfoUpdated is sent.
void AgentInfoManager::updateCacheWithOrder(const std::vector<AgentInfo>& agents)
{
    if (agents.empty())
        return;
    int cached = 0;
    for (const AgentInfo& agent : agents) {
        if (agent.agent_id().empty())
            continue;
        m_cache.insert(QString::fromStdString(agent.agent_id()), agent);
        ++cached;
    }
    AgentInfoStorage* file = storage();
    // The list is saved whole, including agents without an id, which loadFromFile skips on
    // reading. With three agents, one of them without an id, the log shows 2 updated in memory and
    // 3 in total.
    const bool saved = file && file->save(agents);
    writeLog(LogInfo, kLogTag,
             "updateCacheWithOrder 完成: 内存更新=%d, 文件保存=%s, 总计=%zu 个 Agent", cached,
             saved ? "成功" : "失败", agents.size());
}

// Returns at once; success shows later as agentInfoUpdated, while a failure is only logged.
void AgentInfoManager::fetchAndUpdate(const QString& agentId)
{
    if (agentId.isEmpty()) {
        writeLog(LogWarning, kLogTag, "fetchAndUpdate: 空 agentId");
        return;
    }
    writeLog(LogInfo, kLogTag, "fetchAndUpdate: agentId=%s", qUtf8Printable(agentId));
    auto* request = new NyoPbRequest(m_fetches.get());
    request->getAgentInfo(
        agentId,
        [this, request](const nexo::qz::e_connect_server::Reply& reply) {
            // The callback belongs to the request, so deletion waits for the event loop.
            // Scheduling it first covers every early return in onAgentInfoReply.
            request->deleteLater();
            onAgentInfoReply(reply);
        },
        [request](int code, const QString& message) {
            request->deleteLater();
            writeLog(LogWarning, kLogTag, "GetAgentInfo request failed: [%d] %s", code,
                     qUtf8Printable(message));
        });
}

// The reply is an envelope: its own return code is checked first, then its buffer is parsed as the
// actual response. A failure at any step leaves the cache and the file as they were.
void AgentInfoManager::onAgentInfoReply(const nexo::qz::e_connect_server::Reply& reply)
{
    if (reply.fun_ret() != 0) {
        writeLog(LogWarning, kLogTag, "GetAgentInfo failed: fun_ret=%d, err_msg=%s",
                 reply.fun_ret(), reply.err_msg().c_str());
        return;
    }
    nexo::qz::e_proxy::GetAgentInfoRsp response;
    if (!response.ParseFromString(reply.buffer())) {
        writeLog(LogWarning, kLogTag, "GetAgentInfoRsp parse failed");
        return;
    }
    // Parsing can succeed with the field absent, as with an empty buffer, so its presence is
    // checked separately.
    if (!response.has_agent_info()) {
        writeLog(LogWarning, kLogTag, "GetAgentInfoRsp has no agent_info");
        return;
    }
    const AgentInfo& agent = response.agent_info();
    const QString homePage = QString::fromLatin1(AgentMaterialKeys::HomePage);
    writeLog(LogInfo, kLogTag,
             "[AgentInfo] 请求成功: agent_id=%s, nick_name=%s, avatar=%s, bg_img=%s, "
             "home_page_video=%s, home_page_pic=%s",
             agent.agent_id().c_str(), agent.nick_name().c_str(), agent.avatar().c_str(),
             agent.bg_img().c_str(),
             qUtf8Printable(materialUrlOf(agent, homePage, AgentMaterialKeys::HomePageVideo)),
             qUtf8Printable(materialUrlOf(agent, homePage, AgentMaterialKeys::HomePagePic)));
    updateCache(agent);
}

// Clears memory only. The file stays, so the next find() can bring its records back.
void AgentInfoManager::clearCache()
{
    m_cache.clear();
    writeLog(LogInfo, kLogTag, "clearCache: 内存缓存已清空");
}

// The manager stays usable afterwards: new requests hang on the fresh m_fetches, and the next
// storage() call opens the storage of whoever is the user then. m_cache is left as it is.
void AgentInfoManager::close()
{
    // The requests' callbacks never run once they are gone.
    m_fetches = std::make_unique<QObject>();
    if (m_storage) {
        m_storage.reset();
        writeLog(LogInfo, kLogTag, "close: AgentInfoStorage 已关闭");
    }
}
