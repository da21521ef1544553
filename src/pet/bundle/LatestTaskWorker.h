#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace lumiaro {

/// A background thread that runs only the most recently posted task: a post replaces a task that
/// has not started, and posts in a burst collapse into the last. Each task gets the cancel flag.
class LatestTaskWorker {
public:
    using Task = std::function<void(std::atomic_bool& cancel)>;

    LatestTaskWorker() = default;
    LatestTaskWorker(const LatestTaskWorker&) = delete;
    LatestTaskWorker& operator=(const LatestTaskWorker&) = delete;
    /// Drops the pending task and waits for a running one to end; does not cancel it.
    ~LatestTaskWorker();

    /// Starts the thread on first use. Clears the cancel flag; a running task still runs to its
    /// end, and this one runs after it.
    void post(Task task);
    /// Cancels the running task, drops the pending one and joins the thread; a later post starts
    /// a new one. Never from a task of this worker.
    void cancelAndJoin();
    /// Sets the cancel flag and nothing else.
    void requestCancel() { m_cancel.store(true); }
    bool isRunning() const { return m_running.load(); }

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    Task m_pending;
    bool m_hasTask = false;
    bool m_stopping = false;
    std::atomic_bool m_cancel{false};
    std::atomic_bool m_running{false};
};

}
