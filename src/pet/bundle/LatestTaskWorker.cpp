/*
 * Passes tasks to one thread through a single slot guarded by m_mutex. The thread waits until the
 * slot is filled or a stop is asked for, pauses, then takes what the slot holds by then and runs
 * it with the mutex released. A stop is checked before the slot, so a pending task is not begun
 * once stopping is seen.
 */
#include "pet/bundle/LatestTaskWorker.h"

#include <chrono>

namespace lumiaro {

namespace {

/// Lets posts that arrive in a burst collapse into the last one.
constexpr auto kCollapsePause = std::chrono::milliseconds(1);

}

LatestTaskWorker::~LatestTaskWorker()
{
    {
        const std::lock_guard lock(m_mutex);
        m_hasTask = false;
        m_stopping = true;
        m_pending = nullptr;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void LatestTaskWorker::post(Task task)
{
    if (!task)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_pending = std::move(task);
        m_hasTask = true;
        m_cancel.store(false);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

void LatestTaskWorker::cancelAndJoin()
{
    m_cancel.store(true);
    {
        const std::lock_guard lock(m_mutex);
        m_hasTask = false;
        m_pending = nullptr;
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    {
        // Lowered only after the join: had the thread missed the raised flag, it would wait again
        // and the join would not return.
        const std::lock_guard lock(m_mutex);
        m_stopping = false;
    }
    m_cancel.store(false);
}

void LatestTaskWorker::run()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_hasTask || m_stopping; });
        if (m_stopping)
            return;
        // Unlocked during the pause so that posts can still replace the task: A, then B within the
        // millisecond, runs only B.
        lock.unlock();
        std::this_thread::sleep_for(kCollapsePause);
        lock.lock();
        if (m_stopping)
            return;
        if (!m_hasTask)
            continue;
        Task task = std::move(m_pending);
        m_pending = nullptr;
        m_hasTask = false;
        lock.unlock();
        m_running.store(true);
        task(m_cancel);
        m_running.store(false);
        // Destroys the task's captures before the mutex is taken again; a destructor that posts
        // would otherwise deadlock.
        task = nullptr;
        lock.lock();
    }
}

}
