#include "kvstore/InterProcessLock.h"

#include "kvstore/CoreLog.h"

#include "platform/StoreFile.h"

namespace qvst {

namespace {

using platform::storefile::LockMode;

bool setLock(int fd, LockMode mode, bool wait)
{
    return platform::storefile::lockFirstByte(fd, mode, wait);
}

int lastError()
{
    return platform::storefile::lastError();
}

}

InterProcessLock::~InterProcessLock()
{
    if (m_fd < 0)
        return;
    const bool held = m_sharedCount > 0 || m_exclusiveCount > 0;
    if (held)
        platformUnLock(false);
    m_sharedCount = 0;
    m_exclusiveCount = 0;
}

void InterProcessLock::invalidate()
{
    m_fd = -1;
    m_sharedCount = 0;
    m_exclusiveCount = 0;
}

bool InterProcessLock::lock(LockType type)
{
    if (m_fd < 0)
        return false;
    bool ok;
    if (type == SharedLockType) {
        if (m_sharedCount > 0 || m_exclusiveCount > 0) {
            ++m_sharedCount;
            return true;
        }
        ok = platformLock(SharedLockType, false);
    } else {
        if (m_exclusiveCount > 0) {
            ++m_exclusiveCount;
            return true;
        }
        ok = platformLock(ExclusiveLockType, m_sharedCount > 0);
    }
    if (ok)
        ++(type == SharedLockType ? m_sharedCount : m_exclusiveCount);
    return ok;
}

bool InterProcessLock::unlock(LockType type)
{
    if (m_fd < 0)
        return false;
    if (type == SharedLockType) {
        if (m_sharedCount == 0)
            return false;
        if (m_sharedCount > 1 || m_exclusiveCount > 0) {
            --m_sharedCount;
            return true;
        }
        if (!platformUnLock(false))
            return false;
        --m_sharedCount;
        return true;
    }
    if (m_exclusiveCount == 0)
        return false;
    if (m_exclusiveCount > 1) {
        --m_exclusiveCount;
        return true;
    }
    if (!platformUnLock(m_sharedCount > 0))
        return false;
    --m_exclusiveCount;
    return true;
}

// These locks convert rather than stack. Two holders of the shared lock that both converted in
// place would wait on each other forever, since the kernel does not look for deadlocks among
// them; so an upgrade gives the shared lock up first, as a writer that takes it afresh would.
bool InterProcessLock::platformLock(LockType type, bool unlockFirst)
{
    if (unlockFirst && !setLock(m_fd, LockMode::Unlock, false))
        QVLogError("fail to try unlock first fd=%d, error:%d", m_fd, lastError());
    if (setLock(m_fd, type == ExclusiveLockType ? LockMode::Exclusive : LockMode::Shared, true))
        return true;
    QVLogError("fail to lock fd=%d, error:%d", m_fd, lastError());
    if (unlockFirst && !setLock(m_fd, LockMode::Shared, true))
        QVLogError("fail to recover shared-lock fd=%d, error:%d", m_fd, lastError());
    return false;
}

// Going back from exclusive to shared is one call: the lock is downgraded in place, and no other
// writer can slip in between.
bool InterProcessLock::platformUnLock(bool unlockToShared)
{
    if (unlockToShared) {
        if (setLock(m_fd, LockMode::Shared, false))
            return true;
        QVLogError("fail to roll back to shared-lock, error:%d", lastError());
    }
    if (setLock(m_fd, LockMode::Unlock, false))
        return true;
    QVLogError("fail to unlock fd=%d, error:%d", m_fd, lastError());
    return false;
}

void InterProcessLock::rebind(int fd)
{
    m_fd = fd;
    if (m_fd < 0)
        return;
    if (m_exclusiveCount > 0)
        setLock(m_fd, LockMode::Exclusive, true);
    else if (m_sharedCount > 0)
        setLock(m_fd, LockMode::Shared, true);
}

bool InterProcessLock::platformUnLockAll()
{
    if (m_fd < 0 || (m_sharedCount == 0 && m_exclusiveCount == 0))
        return true;
    m_sharedCount = 0;
    m_exclusiveCount = 0;
    return platformUnLock(false);
}

}
