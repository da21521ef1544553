#include "game/detect/ProcessConfig.h"

#include "core/log/Log.h"

#include <mutex>

namespace lumiaro::game {
namespace {

constexpr const char* kLogTag = "ProcessConfig";

struct Table {
    std::mutex mutex;
    QList<ProcessGameInfo> games;
    bool remoteSet = false;
};

Table& table()
{
    static Table instance;
    return instance;
}

}

void SetGameList(const QList<ProcessGameInfo>& games)
{
    Table& state = table();
    const std::lock_guard lock(state.mutex);
    if (games.isEmpty()) {
        state.remoteSet = false;
        state.games.clear();
        writeLog(LogInfo, kLogTag, "SetGameList: cleared remote list, no local fallback");
        return;
    }
    state.games = games;
    state.remoteSet = true;
    writeLog(LogInfo, kLogTag, "SetGameList: injected remote list, count=%d",
             int(state.games.size()));
}

QList<ProcessGameInfo> GetGameInfoList()
{
    Table& state = table();
    const std::lock_guard lock(state.mutex);
    if (state.remoteSet && !state.games.isEmpty())
        return state.games;
    writeLog(LogDebug, kLogTag,
             "GetGameInfoList: no remote config (remote_set=%d, remote_count=%d)",
             state.remoteSet ? 1 : 0, int(state.games.size()));
    return {};
}

std::optional<ProcessGameInfo> findProcessGameInfo(const QString& gameId)
{
    const int id = gameId.toInt();
    if (id == 0)
        return std::nullopt;
    for (const ProcessGameInfo& game : GetGameInfoList()) {
        if (game.gameId == id)
            return game;
    }
    return std::nullopt;
}

QStringList allProcessNames()
{
    QStringList names;
    for (const ProcessGameInfo& game : GetGameInfoList()) {
        for (const QByteArray& name : game.processNames)
            names.append(QString::fromUtf8(name));
    }
    return names;
}

}
