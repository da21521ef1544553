#include "game/detect/HostGameWatch.h"

#include "core/log/Log.h"
#include "game/detect/GameListManager.h"
#include "game/detect/ProcessConfig.h"
#include "game/detect/ProcessMonitor.h"

#include <utility>

namespace lumiaro::game {
namespace {

constexpr const char* kLogTag = "MainWindow";

}

HostGameWatch::HostGameWatch(GameListManager& games, QObject* parent)
    : QObject(parent)
    , m_games(games)
    , m_monitor(new ProcessMonitor(this))
{
    connect(m_monitor, &ProcessMonitor::processStarted, this, &HostGameWatch::onProcessStarted);
    connect(m_monitor, &ProcessMonitor::processStopped, this, &HostGameWatch::onProcessStopped);
}

HostGameWatch::~HostGameWatch() = default;

QString HostGameWatch::gameIdOfProcess(const QString& processName)
{
    for (const ProcessGameInfo& game : GetGameInfoList()) {
        QStringList names;
        for (const QByteArray& name : game.processNames)
            names.append(QString::fromUtf8(name));
        if (ProcessMonitor::matchesProcessName(processName, names))
            return QString::number(game.gameId);
    }
    return {};
}

void HostGameWatch::start()
{
    if (std::exchange(m_started, true))
        return;
    m_ended = false;
    if (!std::exchange(m_listFollowed, true)) {
        connect(&m_games, &GameListManager::gameListUpdated, this, &HostGameWatch::refresh,
                Qt::UniqueConnection);
        connect(&m_games, &GameListManager::gameListFetchFailed, this,
                [this](const QString& reason) {
                    if (m_started && !m_monitoring)
                        writeLog(LogWarning, kLogTag, "游戏清单拉取失败，进程监控仍未启动: %s",
                                 qUtf8Printable(reason));
                });
    }
    // The first use reads the cache file, which fills the configuration before any reply.
    m_games.getAllCardData();
    refresh();
    writeLog(LogInfo, kLogTag, "heavy host services started (at chat room ready)");
}

void HostGameWatch::stop()
{
    if (!std::exchange(m_started, false))
        return;
    m_ended = true;
    m_monitoring = false;
    m_monitor->stopMonitoring();
}

void HostGameWatch::refresh()
{
    if (!m_started)
        return;
    const QStringList names = allProcessNames();
    if (names.isEmpty()) {
        if (!m_monitoring)
            writeLog(LogWarning, kLogTag,
                     "游戏清单为空，进程监控暂不启动（等待 GetGameList 回包后补启动）");
        return;
    }
    if (!m_monitoring) {
        m_monitoring = true;
        m_monitor->startMonitoring(names, kPollIntervalMs);
        writeLog(LogInfo, kLogTag,
                 "Started event-driven monitoring for %d processes, fallback interval 10s",
                 int(names.size()));
    } else {
        if (m_monitor->monitoredProcesses() == names)
            return;
        m_monitor->updateMonitoredProcesses(names);
        writeLog(LogInfo, kLogTag, "Updated event-driven monitoring for %d processes",
                 int(names.size()));
    }
    emit runningGamesChecked(!ProcessMonitor::findRunningProcesses(names).isEmpty());
}

void HostGameWatch::onProcessStarted(const QString& processName)
{
    if (m_ended)
        return;
    const QString gameId = gameIdOfProcess(processName);
    if (!gameId.isEmpty())
        emit gameProcessStarted(gameId);
    writeLog(LogInfo, kLogTag, "%s 进程启动", qUtf8Printable(processName));
    emit processStartSeen(gameId);
}

void HostGameWatch::onProcessStopped(const QString& processName)
{
    if (m_ended)
        return;
    const QString gameId = gameIdOfProcess(processName);
    if (gameId.isEmpty())
        return;
    emit gameProcessStopped(gameId);
}

}
