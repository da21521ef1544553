/*
 * Hands the newest posted task to one thread, started by the first post and kept for later ones.
 * The mutex guards the single task slot and the stop flag; the cancel and running flags are atomic
 * because they are used outside it.
 */
#include "pet/model/LatestTaskWorker.h"

#include <chrono>

namespace lumiaro {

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
        m_cancel = false;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

void LatestTaskWorker::cancelAndJoin()
{
    m_cancel = true;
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
        // Only after the join may the flag be lowered: a thread that had not yet seen it would go
        // on waiting and the join would never return.
        const std::lock_guard lock(m_mutex);
        m_stopping = false;
    }
    m_cancel = false;
}

void LatestTaskWorker::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_hasTask || m_stopping; });
        // Stopping wins over a waiting task, which is then dropped.
        if (m_stopping)
            return;
        // A short pause lets a burst of posts collapse into the last one.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.lock();
        if (m_stopping)
            return;
        if (!m_hasTask)
            continue;
        // The slot is emptied before the lock is released, so a post made while this task runs
        // fills it afresh and is picked up on the next turn.
        Task task = std::move(m_pending);
        m_pending = nullptr;
        m_hasTask = false;
        lock.unlock();
        m_running = true;
        task(m_cancel);
        m_running = false;
        lock.lock();
    }
}

}
