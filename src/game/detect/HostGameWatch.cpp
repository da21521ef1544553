#include "game/detect/HostGameWatch.h"

#include "core/log/Log.h"
#include "game/detect/GameListManager.h"
#include "game/detect/ProcessConfig.h"
#include "game/detect/ProcessMonitor.h"

namespace lumiaro::game {
namespace {

constexpr const char* kLogTag = "MainWindow";

}

HostGameWatch::HostGameWatch(GameListManager& games, QObject* parent)
    : QObject(parent)
    , m_games(games)
    , m_monitor(new ProcessMonitor(this))
{
    connect(&m_games, &GameListManager::gameListUpdated, this, &HostGameWatch::onGameListUpdated);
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
    m_wanted = true;
    if (m_monitor->isMonitoring())
        return;
    // The first use reads the cache file, which fills the configuration before any reply.
    m_games.getAllCardData();
    const QStringList names = allProcessNames();
    if (names.isEmpty()) {
        writeLog(LogInfo, kLogTag, "进程配置为空，等待游戏列表更新后再启动进程监听");
        return;
    }
    m_monitor->startMonitoring(names, kPollIntervalMs);
}

void HostGameWatch::onGameListUpdated()
{
    if (!m_wanted)
        return;
    const QStringList names = allProcessNames();
    if (names.isEmpty())
        return;
    if (m_monitor->isMonitoring())
        m_monitor->updateMonitoredProcesses(names);
    else
        m_monitor->startMonitoring(names, kPollIntervalMs);
}

void HostGameWatch::onProcessStarted(const QString& processName)
{
    const QString gameId = gameIdOfProcess(processName);
    if (gameId.isEmpty())
        return;
    emit gameProcessStarted(gameId);
}

void HostGameWatch::onProcessStopped(const QString& processName)
{
    const QString gameId = gameIdOfProcess(processName);
    if (gameId.isEmpty())
        return;
    emit gameProcessStopped(gameId);
}

}
