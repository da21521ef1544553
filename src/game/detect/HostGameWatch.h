#pragma once

#include <QObject>
#include <QString>

namespace lumiaro::game {

class GameListManager;
class ProcessMonitor;

/// The host's watch over the known games: one process monitor over every process name of the
/// process configuration, kept current with the game list, telling starts and ends by game id.
/// GUI thread.
class HostGameWatch : public QObject {
    Q_OBJECT

public:
    static constexpr int kPollIntervalMs = 10000;

    /// Watches the processes of the games of `games`, which must outlive it.
    explicit HostGameWatch(GameListManager& games, QObject* parent = nullptr);
    ~HostGameWatch() override;

    /// Starts watching, once: now or, while the configuration is still empty, at the next list.
    /// Later calls do nothing until `stop`.
    void start();
    /// Ends watching with the host window it served, telling nothing of the games that run; the
    /// next `start` watches afresh, so that a game still running is told again.
    void stop();
    /// Starts or updates the monitor from the process configuration as it is now; nothing while
    /// stopped.
    void refresh();

    ProcessMonitor& monitor() { return *m_monitor; }

    /// The game id of a process name as a monitor reports it; empty for none.
    static QString gameIdOfProcess(const QString& processName);

signals:
    /// A process of a listed game started.
    void gameProcessStarted(const QString& gameId);
    /// Each start of a watched process, after its log line: the game id of its name, empty for a
    /// name the list no longer holds.
    void processStartSeen(const QString& gameId);
    void gameProcessStopped(const QString& gameId);
    /// After the monitor started or took a changed list: whether a watched process runs now.
    void runningGamesChecked(bool anyRunning);

private:
    void onProcessStarted(const QString& processName);
    void onProcessStopped(const QString& processName);

    GameListManager& m_games;
    ProcessMonitor* m_monitor = nullptr;
    bool m_started = false;
    bool m_listFollowed = false;
    /// From a stop to the next start: what a poll that ended just before the stop still has on its
    /// way is dropped with the window it served; the next start tells again what runs.
    bool m_ended = false;
    bool m_monitoring = false;
};

}
