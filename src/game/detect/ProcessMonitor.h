#pragma once

#include "platform/Processes.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThread;
class QTimer;

namespace lumiaro::game {

class DesktopWindowSource;
class ProcessSnapshot;

/// Tells when a process of a watched image name starts and ends. Three paths see it: windows
/// that appear or come to the front (GUI thread), the end of a process seen that way, and a poll
/// of every process on a worker thread. They share one table of running states, so each start and
/// each end is told once. Names match ignoring case, with or without ".exe".
class ProcessMonitor : public QObject {
    Q_OBJECT

public:
    explicit ProcessMonitor(QObject* parent = nullptr);
    ~ProcessMonitor() override;

    /// Starts, or restarts, watching `names`, polling every `pollIntervalMs`.
    void startMonitoring(const QStringList& names, int pollIntervalMs);
    /// Replaces the names; starts a stopped monitor with the current interval.
    void updateMonitoredProcesses(const QStringList& names);
    /// Tells nothing of the games that still run.
    void stopMonitoring();

    bool isMonitoring() const { return m_started; }
    /// A copy of the names watched now, in the order given. Any thread.
    QStringList monitoredProcesses() const;

    /// The names among `names` that match a running process; while the start's reading serves,
    /// as it found them (`startprocesses`). Any thread.
    static QSet<QString> findRunningProcesses(const QStringList& names);
    /// The same, answered from `snapshot`, which it reads first if it has not yet: the looks of one
    /// scan over many games share one reading of the processes.
    static QSet<QString> findRunningProcesses(const QStringList& names, ProcessSnapshot& snapshot);
    /// Whether `imageName` is one of `names`, ignoring case, with ".exe" on either side or not.
    static bool matchesProcessName(const QString& imageName, const QStringList& names);
    static QString withExeSuffix(const QString& name);

    /// The window source of the event path; the desktop's own unless a test gives another.
    void setWindowSource(std::unique_ptr<DesktopWindowSource> source);

    using ProcessList =
        std::function<std::optional<std::vector<platform::processes::RunningProcess>>()>;
    /// The process list of the poll, read on the worker thread; the system's unless a test gives
    /// another. Before `startMonitoring`.
    void setProcessList(ProcessList list);

signals:
    void processStarted(const QString& processName);
    void processStopped(const QString& processName);

public slots:
    /// One poll; runs on the worker thread.
    void checkProcessStatusFallback();
    /// The exit path's report.
    void onProcessExit(const QString& processName);

private:
    struct Watch;

    void onWindowAppeared(quint64 processId);
    void onWindowGone(quint64 processId);
    void startExitWatch(const QString& reported, quint64 processId);
    /// With the mutex held.
    void stopExitWatch(const QString& key);
    void stopAllWatches();
    /// With the mutex held: the event path has just set the state of `key`.
    void noteEventChange(const QString& key);
    void schedulePoll(int delayMs);
    bool startWindowEvents();

    mutable QMutex m_mutex;
    QStringList m_names;
    /// Keyed by the name with ".exe", in lower case, so that spellings share one state.
    QHash<QString, bool> m_running;
    QHash<QString, std::shared_ptr<Watch>> m_watches;
    /// Counts the event path's changes of state; for each key, the count at its last change. A
    /// poll leaves a state alone that changed after it began to read the processes.
    quint64 m_eventChanges = 0;
    QHash<QString, quint64> m_changedAt;
    ProcessList m_processList;

    std::unique_ptr<DesktopWindowSource> m_windows;
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr;
    int m_pollIntervalMs = 60000;
    bool m_started = false;
};

}
