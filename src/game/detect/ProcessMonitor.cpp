#include "game/detect/ProcessMonitor.h"

#include "core/log/Log.h"
#include "game/detect/DesktopWindowSource.h"
#include "game/detect/ProcessSnapshot.h"
#include "game/detect/StartProcessList.h"
#include "platform/ProcessId.h"
#include "platform/Processes.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include <optional>

namespace lumiaro::game {
namespace {

constexpr const char* kLogTag = "ProcessMonitor";
constexpr int kFirstPollDelayMs = 100;
constexpr int kWorkerStopWaitMs = 3000;
const QString kExe = QStringLiteral(".exe");

QString stateKey(const QString& name)
{
    return ProcessMonitor::withExeSuffix(name).toLower();
}

/// What the monitor is about to tell is newer than the start's reading of the processes: the looks
/// that follow its report, whoever makes them, read the system.
void beforeTellingAChange()
{
    startprocesses::letGo();
}

/// Empty when the processes cannot be listed, which is not the same as none of them running.
std::optional<QSet<QString>> scanRunning(const QStringList& names,
                                         const ProcessSnapshot::Reading& processes)
{
    if (!processes) {
        writeLog(LogWarning, kLogTag, "EnumProcesses 失败, err=%lu", 0ul);
        return std::nullopt;
    }
    QSet<QString> found;
    for (const auto& process : *processes) {
        const QString image = QString::fromStdString(process.imageName);
        for (const QString& name : names) {
            if (ProcessMonitor::matchesProcessName(image, {name})) {
                found.insert(name);
                break;
            }
        }
        if (found.size() == names.size())
            break;
    }
    return found;
}

}

struct ProcessMonitor::Watch {
    quint64 processId = 0;
    /// The image name as the system spells it, ".exe" ensured.
    QString reported;
    std::unique_ptr<platform::processes::ExitWatch> exit;
};

ProcessMonitor::ProcessMonitor(QObject* parent)
    : QObject(parent)
{
}

ProcessMonitor::~ProcessMonitor()
{
    stopMonitoring();
}

QString ProcessMonitor::withExeSuffix(const QString& name)
{
    return name.endsWith(kExe, Qt::CaseInsensitive) ? name : name + kExe;
}

bool ProcessMonitor::matchesProcessName(const QString& imageName, const QStringList& names)
{
    for (const QString& entry : names) {
        if (imageName.compare(entry, Qt::CaseInsensitive) == 0)
            return true;
        const bool hasExe = entry.endsWith(kExe, Qt::CaseInsensitive);
        if (!hasExe && imageName.compare(entry + kExe, Qt::CaseInsensitive) == 0)
            return true;
        if (hasExe && imageName.compare(entry.chopped(kExe.size()), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QStringList ProcessMonitor::monitoredProcesses() const
{
    const QMutexLocker lock(&m_mutex);
    return m_names;
}

QSet<QString> ProcessMonitor::findRunningProcesses(const QStringList& names)
{
    ProcessSnapshot snapshot = ProcessSnapshot::throughStartReading();
    return findRunningProcesses(names, snapshot);
}

QSet<QString> ProcessMonitor::findRunningProcesses(const QStringList& names,
                                                   ProcessSnapshot& snapshot)
{
    return scanRunning(names, snapshot.processes()).value_or(QSet<QString>{});
}

void ProcessMonitor::setWindowSource(std::unique_ptr<DesktopWindowSource> source)
{
    m_windows = std::move(source);
    if (!m_windows)
        return;
    connect(m_windows.get(), &DesktopWindowSource::windowAppeared, this,
            &ProcessMonitor::onWindowAppeared);
    connect(m_windows.get(), &DesktopWindowSource::windowActivated, this,
            &ProcessMonitor::onWindowAppeared);
    connect(m_windows.get(), &DesktopWindowSource::windowGone, this, &ProcessMonitor::onWindowGone);
}

void ProcessMonitor::setProcessList(ProcessList list)
{
    m_processList = std::move(list);
}

bool ProcessMonitor::startWindowEvents()
{
    if (!m_windows)
        setWindowSource(DesktopWindowSource::forDesktop());
    return m_windows != nullptr;
}

void ProcessMonitor::startMonitoring(const QStringList& names, int pollIntervalMs)
{
    if (names.isEmpty()) {
        writeLog(LogWarning, kLogTag, "进程名称列表不能为空");
        return;
    }
    stopMonitoring();
    {
        const QMutexLocker lock(&m_mutex);
        m_names = names;
        for (const QString& name : names)
            m_running.insert(stateKey(name), false);
    }
    if (!startWindowEvents()) {
        writeLog(LogWarning, kLogTag, "SetWinEventHook 失败, err=%lu", 0ul);
        return;
    }

    m_pollIntervalMs = pollIntervalMs;
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("ProcessMonitorWorker"));
    m_worker = new QObject;
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::started, m_worker, [this] {
        auto* timer = new QTimer(m_worker);
        timer->setTimerType(Qt::VeryCoarseTimer);
        timer->setInterval(m_pollIntervalMs);
        connect(timer, &QTimer::timeout, m_worker, [this] { checkProcessStatusFallback(); });
        timer->start();
        writeLog(LogInfo, kLogTag, "兜底定时器已启动（工作线程），间隔 %dms", m_pollIntervalMs);
    });
    connect(m_thread, &QThread::finished, m_worker, [this] {
        for (QTimer* timer : m_worker->findChildren<QTimer*>())
            delete timer;
    });
    m_thread->start(QThread::InheritPriority);
    m_started = true;
    writeLog(LogInfo, kLogTag,
             "开始监听 %d 个进程（事件驱动模式）, 兜底轮询间隔 %dms（工作线程执行）",
             int(names.size()), m_pollIntervalMs);
    schedulePoll(kFirstPollDelayMs);
}

void ProcessMonitor::schedulePoll(int delayMs)
{
    if (!m_worker)
        return;
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, this, delayMs] {
            QTimer::singleShot(delayMs, worker, [this] { checkProcessStatusFallback(); });
        },
        Qt::QueuedConnection);
}

void ProcessMonitor::updateMonitoredProcesses(const QStringList& names)
{
    if (names.isEmpty()) {
        writeLog(LogWarning, kLogTag, "updateMonitoredProcesses: 进程名称列表不能为空");
        return;
    }
    if (!m_started) {
        startMonitoring(names, m_pollIntervalMs);
        return;
    }
    {
        const QMutexLocker lock(&m_mutex);
        if (names == m_names)
            return;
        QHash<QString, bool> running;
        for (const QString& name : names) {
            const QString key = stateKey(name);
            running.insert(key, m_running.value(key, false));
        }
        for (auto it = m_running.cbegin(); it != m_running.cend(); ++it) {
            if (it.value() && !running.contains(it.key()))
                stopExitWatch(it.key());
        }
        m_names = names;
        m_running = std::move(running);
    }
    writeLog(LogInfo, kLogTag, "更新监听进程列表（事件驱动模式）: %d 个进程", int(names.size()));
    schedulePoll(0);
}

void ProcessMonitor::stopMonitoring()
{
    if (m_started) {
        m_windows.reset();
        if (m_thread->isRunning()) {
            m_thread->quit();
            if (!m_thread->wait(kWorkerStopWaitMs)) {
                writeLog(LogWarning, kLogTag, "工作线程未能在 3 秒内退出，强制终止");
                m_thread->terminate();
                m_thread->wait();
            }
        }
        delete m_worker;
        m_worker = nullptr;
        delete m_thread;
        m_thread = nullptr;
        m_started = false;
    }
    const QMutexLocker lock(&m_mutex);
    stopAllWatches();
    m_names.clear();
    m_running.clear();
    m_changedAt.clear();
}

void ProcessMonitor::stopAllWatches()
{
    const QStringList keys = m_watches.keys();
    for (const QString& key : keys)
        stopExitWatch(key);
}

void ProcessMonitor::onWindowAppeared(quint64 processId)
{
    if (!m_started || processId == 0 || processId == platform::currentProcessId())
        return;
    const QString image = QString::fromStdString(platform::processes::imageName(processId));
    if (image.isEmpty())
        return;
    QStringList names;
    {
        const QMutexLocker lock(&m_mutex);
        names = m_names;
    }
    if (!matchesProcessName(image, names))
        return;

    const QString reported = withExeSuffix(image);
    const QString key = reported.toLower();
    bool started = false;
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_running.value(key, false)) {
            m_running.insert(key, true);
            noteEventChange(key);
            started = true;
            if (!m_watches.contains(key))
                startExitWatch(reported, processId);
        }
    }
    if (!started)
        return;
    beforeTellingAChange();
    writeLog(LogInfo, kLogTag, "事件驱动检测到进程启动: %s (PID=%lu)", qUtf8Printable(reported),
             static_cast<unsigned long>(processId));
    emit processStarted(reported);
}

void ProcessMonitor::startExitWatch(const QString& reported, quint64 processId)
{
    auto watch = std::make_shared<Watch>();
    watch->processId = processId;
    watch->reported = reported;
    // The watch's own thread only queues the report; the running state decides whether it counts.
    watch->exit = platform::processes::ExitWatch::start(processId, [this, reported] {
        QMetaObject::invokeMethod(this, "onProcessExit", Qt::QueuedConnection,
                                  Q_ARG(QString, reported));
    });
    if (!watch->exit) {
        writeLog(LogWarning, kLogTag, "OpenProcess(SYNCHRONIZE) 失败, PID=%lu, err=%lu",
                 static_cast<unsigned long>(processId), 0ul);
        return;
    }
    m_watches.insert(stateKey(reported), std::move(watch));
    writeLog(LogInfo, kLogTag, "已启动进程退出监控: %s (PID=%lu)", qUtf8Printable(reported),
             static_cast<unsigned long>(processId));
}

void ProcessMonitor::onWindowGone(quint64 processId)
{
    if (!m_started || processId == 0)
        return;
    QString key;
    QString reported;
    {
        const QMutexLocker lock(&m_mutex);
        for (auto it = m_watches.cbegin(); it != m_watches.cend(); ++it) {
            if (it.value()->processId == processId) {
                key = it.key();
                reported = it.value()->reported;
                break;
            }
        }
    }
    if (key.isEmpty())
        return;
    if (platform::processes::exists(processId)) {
        writeLog(LogInfo, kLogTag, "EVENT_OBJECT_DESTROY: 窗口关闭但进程仍在运行: %s (PID=%lu)",
                 qUtf8Printable(reported), static_cast<unsigned long>(processId));
        return;
    }
    bool stopped = false;
    {
        const QMutexLocker lock(&m_mutex);
        if (m_running.value(key, false)) {
            m_running.insert(key, false);
            noteEventChange(key);
            stopExitWatch(key);
            stopped = true;
        }
    }
    if (!stopped)
        return;
    beforeTellingAChange();
    writeLog(LogInfo, kLogTag, "EVENT_OBJECT_DESTROY 检测到进程退出: %s (PID=%lu)",
             qUtf8Printable(reported), static_cast<unsigned long>(processId));
    emit processStopped(reported);
}

void ProcessMonitor::onProcessExit(const QString& processName)
{
    const QString key = stateKey(processName);
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_running.value(key, false))
            return;
        stopExitWatch(key);
        m_running.insert(key, false);
        noteEventChange(key);
    }
    beforeTellingAChange();
    writeLog(LogInfo, kLogTag, "检测到进程退出: %s", qUtf8Printable(processName));
    emit processStopped(processName);
}

void ProcessMonitor::stopExitWatch(const QString& key)
{
    const auto watch = m_watches.take(key);
    if (!watch)
        return;
    writeLog(LogInfo, kLogTag, "已停止进程退出监控: %s", qUtf8Printable(watch->reported));
}

void ProcessMonitor::noteEventChange(const QString& key)
{
    m_changedAt.insert(key, ++m_eventChanges);
}

void ProcessMonitor::checkProcessStatusFallback()
{
    QStringList names;
    quint64 changesBefore = 0;
    {
        const QMutexLocker lock(&m_mutex);
        names = m_names;
        changesBefore = m_eventChanges;
    }
    if (names.isEmpty())
        return;
    // A list that could not be read says nothing of what ended.
    const auto running =
        scanRunning(names, m_processList ? m_processList() : platform::processes::list());
    if (!running)
        return;

    // Names that differ only in spelling share one state, whichever of them the scan matched.
    QSet<QString> runningKeys;
    for (const QString& name : std::as_const(*running))
        runningKeys.insert(stateKey(name));
    QStringList started;
    QStringList stopped;
    {
        const QMutexLocker lock(&m_mutex);
        for (const QString& name : std::as_const(m_names)) {
            const QString key = stateKey(name);
            // A window or an exit seen while the list was read is newer than the list.
            if (m_changedAt.value(key, 0) > changesBefore)
                continue;
            const bool runs = runningKeys.contains(key);
            const bool known = m_running.value(key, false);
            if (runs && !known) {
                m_running.insert(key, true);
                started.append(name);
            } else if (!runs && known) {
                stopExitWatch(key);
                m_running.insert(key, false);
                stopped.append(name);
            }
        }
    }
    if (!started.isEmpty() || !stopped.isEmpty())
        beforeTellingAChange();
    for (const QString& name : std::as_const(started)) {
        writeLog(LogInfo, kLogTag, "兜底轮询检测到进程启动: %s", qUtf8Printable(name));
        emit processStarted(name);
    }
    for (const QString& name : std::as_const(stopped)) {
        writeLog(LogInfo, kLogTag, "兜底轮询检测到进程停止: %s", qUtf8Printable(name));
        emit processStopped(name);
    }
}

}
