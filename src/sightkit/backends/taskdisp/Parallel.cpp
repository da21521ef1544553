#include "sightkit/backends/taskdisp/Parallel.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace grsdk::taskdisp {
namespace {

constexpr std::chrono::seconds kIdleThreadLife{30};

/// The jobs of one call, taken in order by whichever threads come to help.
class JobList {
public:
    JobList(std::size_t count, const std::function<void(std::size_t)>& job)
        : m_count(count)
        , m_job(job)
    {
    }

    /// A helper that comes after the call has returned finds nothing left, and never sees the job.
    void work()
    {
        std::unique_lock lock(m_mutex);
        while (m_started < m_count) {
            const std::size_t index = m_started++;
            lock.unlock();
            std::exception_ptr failure = attempt(index);
            lock.lock();
            if (!m_failure)
                m_failure = std::move(failure);
            if (++m_ended == m_count)
                m_allEnded.notify_one();
        }
    }

    void waitForAll()
    {
        std::unique_lock lock(m_mutex);
        m_allEnded.wait(lock, [this] { return m_ended == m_count; });
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    std::exception_ptr attempt(std::size_t index) const
    {
        try {
            m_job(index);
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    }

    const std::size_t m_count;
    const std::function<void(std::size_t)>& m_job;
    std::mutex m_mutex;
    std::condition_variable m_allEnded;
    std::size_t m_started = 0;
    std::size_t m_ended = 0;
    std::exception_ptr m_failure;
};

/// Keeps threads between frames, since starting them costs more than the rest of a dispatch. It
/// grows whenever none is idle, so helping never has to wait for a job that blocks.
class HelperPool {
public:
    /// Never destroyed: idle threads may still be waiting in it when the process ends.
    static HelperPool& instance()
    {
        static auto* pool = new HelperPool;
        return *pool;
    }

    /// Help is optional: when the system has no thread to give, the caller does the work alone.
    void requestHelp(const std::shared_ptr<JobList>& jobs) noexcept
    {
        try {
            const std::lock_guard lock(m_mutex);
            if (m_idleThreads <= m_requests.size()) {
                std::thread([this] { serve(); }).detach();
                ++m_idleThreads;
            }
            m_requests.push_back(jobs);
        } catch (const std::exception&) {
            return;
        }
        m_requested.notify_one();
    }

private:
    void serve()
    {
        std::unique_lock lock(m_mutex);
        while (
            m_requested.wait_for(lock, kIdleThreadLife, [this] { return !m_requests.empty(); })) {
            const auto jobs = std::move(m_requests.front());
            m_requests.pop_front();
            --m_idleThreads;
            lock.unlock();
            jobs->work();
            lock.lock();
            ++m_idleThreads;
        }
        --m_idleThreads;
    }

    std::mutex m_mutex;
    std::condition_variable m_requested;
    std::deque<std::shared_ptr<JobList>> m_requests;
    std::size_t m_idleThreads = 0;
};

}

void runInParallel(std::size_t count, std::size_t threads,
                   const std::function<void(std::size_t)>& job)
{
    const auto jobs = std::make_shared<JobList>(count, job);
    for (std::size_t helper = 1; helper < std::min(count, threads); ++helper)
        HelperPool::instance().requestHelp(jobs);
    jobs->work();
    jobs->waitForAll();
}

}
