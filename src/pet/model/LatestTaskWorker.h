#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace lumiaro {

/// A background thread that runs only the most recently posted task: a task still waiting when
/// another is posted never runs. Each task gets the worker's cancel flag.
class LatestTaskWorker {
public:
    using Task = std::function<void(std::atomic<bool>& cancel)>;
    LatestTaskWorker() = default;
    ~LatestTaskWorker();
    LatestTaskWorker(const LatestTaskWorker&) = delete;
    LatestTaskWorker& operator=(const LatestTaskWorker&) = delete;

    void post(Task task);
    /// Sets the cancel flag and nothing else.
    void requestCancel() { m_cancel = true; }
    /// Cancels, drops the waiting task and waits for the running one; a later post starts anew.
    /// Never from the worker thread itself.
    void cancelAndJoin();
    bool isRunning() const { return m_running; }

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    Task m_pending;
    bool m_hasTask = false;
    bool m_stopping = false;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_running{false};
};

}
