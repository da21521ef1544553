/*
 * Counts the holds of a recursive mutex, and runs one-time work behind an atomic flag that goes
 * from 0 (not started) through 1 (running) to 2 (done).
 */
#include "kvstore/ThreadLock.h"

#include "kvstore/CoreLog.h"

#include <chrono>
#include <thread>

namespace qvst {

void ThreadLock::lock()
{
    m_mutex.lock();
    ++m_count;
}

bool ThreadLock::try_lock()
{
    if (!m_mutex.try_lock())
        return false;
    ++m_count;
    return true;
}

void ThreadLock::unlock()
{
    int32_t count = m_count.load();
    if (count == 0) {
        QVLogError("attempt to unlock unowned lock %p", static_cast<void*>(this));
        return;
    }
    --m_count;
    m_mutex.unlock();
}

void ThreadLock::ThreadOnce(OnceFlag* flag, const std::function<void()>& function)
{
    for (;;) {
        int32_t expected = 0;
        if (flag->compare_exchange_strong(expected, 1)) {
            function();
            flag->exchange(2);
            return;
        }
        // The failed exchange stored the flag's current value in expected: 1 means another thread
        // is still inside function, so poll until it reads 2.
        if (expected == 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (expected != 2)
            QVLogError("should never happen:%d", expected);
        return;
    }
}

}
