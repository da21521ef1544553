#include "game/detect/GameListManager.h"

#include "core/log/Log.h"
#include "game/detect/GameInfoStorage.h"
#include "game/detect/ProcessConfig.h"
#include "net/NyoPbRequest.h"
#include "net/UserSession.h"
#include "proto/e_common.pb.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"

namespace lumiaro::game {
namespace {

constexpr const char* kLogTag = "GameListManager";
constexpr const char* kStorageTag = "GameInfoStorage";

using nexo::qz::common::GameInfo;

QString keyOf(const GameInfo& info)
{
    return QString::number(info.game_id());
}

QByteArray joined(const QStringList& keys)
{
    return keys.join(QStringLiteral(", ")).toUtf8();
}

}

GameListManager::GameListManager(QObject* parent)
    : QObject(parent)
{
    const GameInfoStorage* file = storage();
    writeLog(LogInfo, kLogTag, "构造完成，缓存路径: %s", file ? qUtf8Printable(file->path()) : "");
}

GameListManager::~GameListManager() = default;

GameInfoStorage* GameListManager::storage()
{
    // Whoever signs in next reads and writes a file of their own, never the previous user's.
    const QString userId = UserSession::instance().userId();
    if (m_storage && userId == m_storageUser)
        return m_storage.get();
    if (!m_storageUser.isNull() && userId != m_storageUser) {
        m_cache.clear();
        m_orderedGameIds.clear();
    }
    m_storageUser = userId.isNull() ? QStringLiteral("") : userId;
    m_storage = GameInfoStorage::forUser(userId);
    return m_storage.get();
}

void GameListManager::fetchAndUpdate()
{
    writeLog(LogInfo, kLogTag, "fetchAndUpdate: 发起请求");
    auto* request = new NyoPbRequest(this);
    // The list belongs to the user who asked: the one signed in now neither sees it nor keeps it.
    const QString askingUser = UserSession::instance().userId();
    const auto askerLeft = [askingUser] {
        if (UserSession::instance().userId() == askingUser)
            return false;
        writeLog(LogWarning, kLogTag, "GetGameList answer for a user who has signed out, dropped");
        return true;
    };
    request->GetGameList(
        [this, request, askerLeft](const nexo::qz::e_connect_server::Reply& reply) {
            request->deleteLater();
            if (askerLeft())
                return;
            if (reply.fun_ret() != 0) {
                writeLog(LogWarning, kLogTag, "GetGameList failed: fun_ret=%d, err_msg=%s",
                         reply.fun_ret(), reply.err_msg().c_str());
                emit gameListFetchFailed(QStringLiteral("fun_ret=%1, %2")
                                             .arg(reply.fun_ret())
                                             .arg(QString::fromStdString(reply.err_msg())));
                return;
            }
            nexo::qz::e_proxy::GetGameListRsp response;
            if (!response.ParseFromString(reply.buffer())) {
                writeLog(LogWarning, kLogTag, "GetGameListRsp parse failed");
                emit gameListFetchFailed(QStringLiteral("GetGameListRsp parse failed"));
                return;
            }
            writeLog(LogInfo, kLogTag, "GetGameListRsp: 共 %d 条游戏数据",
                     response.game_datas_size());
            for (int index = 0; index < response.game_datas_size(); ++index) {
                const GameInfo& info = response.game_datas(index);
                writeLog(LogInfo, kLogTag,
                         "GameInfo[%d]: game_id=%d, game_name=%s, operate_data=%s", index,
                         int(info.game_id()), info.game_name().c_str(),
                         info.operate_data().c_str());
            }
            updateCache({response.game_datas().begin(), response.game_datas().end()});
        },
        [this, request, askerLeft](int code, const QString& message) {
            request->deleteLater();
            if (askerLeft())
                return;
            writeLog(LogWarning, kLogTag, "GetGameList request failed: [%d] %s", code,
                     qUtf8Printable(message));
            emit gameListFetchFailed(QStringLiteral("[%1] %2").arg(code).arg(message));
        });
}

void GameListManager::updateCache(const std::vector<GameInfo>& games)
{
    if (games.empty()) {
        writeLog(LogWarning, kLogTag, "updateCache: 游戏列表为空");
        return;
    }
    GameInfoStorage* file = storage();
    m_orderedGameIds.clear();
    std::vector<GameInfo> kept;
    for (const GameInfo& info : games) {
        if (info.game_id() == 0)
            continue;
        const QString key = keyOf(info);
        m_cache.insert(key, info);
        m_orderedGameIds.append(key);
        kept.push_back(info);
    }
    writeLog(LogInfo, kLogTag, "updateCache: 内存缓存已更新 %d 条，顺序: %s",
             int(m_orderedGameIds.size()), joined(m_orderedGameIds).constData());

    if (kept.empty())
        writeLog(LogWarning, kStorageTag, "save: 过滤后游戏列表为空");
    if (!kept.empty() && file && file->save(kept))
        writeLog(LogInfo, kLogTag, "updateCache: JSON 文件已更新 %d 条", int(games.size()));
    else
        writeLog(LogWarning, kLogTag, "updateCache: JSON 文件写入失败");

    syncProcessConfig();
    emit gameListUpdated();
}

void GameListManager::loadFromStorage()
{
    const GameInfoStorage* file = storage();
    const std::vector<GameInfo> loaded = file ? file->load() : std::vector<GameInfo>{};
    writeLog(LogInfo, kLogTag,
             "loadFromStorage: 进入函数，当前 orderedGameIds_=%s, cache_.size()=%d",
             joined(m_orderedGameIds).constData(), int(m_cache.size()));
    m_cache.clear();
    m_orderedGameIds.clear();
    for (const GameInfo& info : loaded) {
        if (info.game_id() == 0)
            continue;
        const QString key = keyOf(info);
        m_cache.insert(key, info);
        m_orderedGameIds.append(key);
    }
    writeLog(LogInfo, kLogTag, "loadFromStorage: 加载 %d 条记录到内存缓存，顺序: %s",
             int(loaded.size()), joined(m_orderedGameIds).constData());
    syncProcessConfig();
}

void GameListManager::syncProcessConfig()
{
    QList<ProcessGameInfo> games;
    if (!m_orderedGameIds.isEmpty()) {
        for (const QString& key : std::as_const(m_orderedGameIds)) {
            if (m_cache.contains(key))
                games.append(cardOf(key).toProcessGameInfo());
        }
    } else {
        for (const GameInfo& info : std::as_const(m_cache))
            games.append(GameCardData::fromGameInfo(info).toProcessGameInfo());
    }
    SetGameList(games);
}

GameCardData GameListManager::cardOf(const QString& key) const
{
    return GameCardData::fromGameInfo(m_cache.value(key));
}

QList<GameCardData> GameListManager::cardsInOrder(bool logMissing) const
{
    QList<GameCardData> cards;
    for (const QString& key : m_orderedGameIds) {
        if (m_cache.contains(key)) {
            cards.append(cardOf(key));
        } else if (logMissing) {
            writeLog(LogWarning, kLogTag, "getAllCardData: cache_ 中找不到 gameId=%s",
                     qUtf8Printable(key));
        }
    }
    return cards;
}

QList<GameCardData> GameListManager::getAllCardData()
{
    storage();
    if (!m_orderedGameIds.isEmpty() && !m_cache.isEmpty()) {
        QList<GameCardData> cards = cardsInOrder(true);
        writeLog(LogInfo, kLogTag, "getAllCardData: 返回 %d 条数据，顺序: %s", int(cards.size()),
                 joined(m_orderedGameIds).constData());
        return cards;
    }
    loadFromStorage();
    if (!m_orderedGameIds.isEmpty() && !m_cache.isEmpty()) {
        QList<GameCardData> cards = cardsInOrder(false);
        writeLog(LogInfo, kLogTag, "getAllCardData: 按 orderedGameIds_ 返回 %d 条数据，顺序: %s",
                 int(cards.size()), joined(m_orderedGameIds).constData());
        return cards;
    }
    if (m_cache.isEmpty()) {
        writeLog(LogInfo, kLogTag, "getAllCardData: 缓存为空");
        return {};
    }
    QList<GameCardData> cards;
    for (const GameInfo& info : std::as_const(m_cache))
        cards.append(GameCardData::fromGameInfo(info));
    writeLog(LogInfo, kLogTag, "getAllCardData: 从 cache_ 返回 %d 条数据（orderedGameIds_ 为空）",
             int(cards.size()));
    return cards;
}

std::optional<GameCardData> GameListManager::getCardData(const QString& gameId)
{
    if (gameId.isEmpty())
        return std::nullopt;
    storage();
    if (m_cache.contains(gameId))
        return cardOf(gameId);
    // An id the list lacks is looked for in the file, which then replaces the list.
    loadFromStorage();
    if (m_cache.contains(gameId))
        return cardOf(gameId);
    return std::nullopt;
}

}
