#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace qvst {

/// A recursive lock that counts its holds, so that an unlock without a hold is caught.
class ThreadLock {
public:
    ThreadLock() = default;
    ThreadLock(const ThreadLock&) = delete;
    ThreadLock& operator=(const ThreadLock&) = delete;

    void lock();
    void unlock();
    bool try_lock();

    using OnceFlag = std::atomic<int32_t>;
    /// Runs `function` exactly once per process; late callers wait until it has finished.
    static void ThreadOnce(OnceFlag* flag, const std::function<void()>& function);

private:
    std::recursive_mutex m_mutex;
    std::atomic<int32_t> m_count{0};
};

/// Holds a lockable from construction to destruction, or until released early.
template <typename Lockable>
class ScopedLock {
public:
    explicit ScopedLock(Lockable* lock)
        : m_lock(lock)
    {
        m_lock->lock();
    }
    ~ScopedLock() { unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    void unlock()
    {
        if (m_lock) {
            m_lock->unlock();
            m_lock = nullptr;
        }
    }

private:
    Lockable* m_lock;
};

}
