#pragma once

#include <cstdint>

namespace qvst {

enum LockType {
    SharedLockType = 0,
    ExclusiveLockType = 1,
};

/// A lock on byte 0 of a file, shared between processes: shared for reading, exclusive for
/// writing. Holds are counted, so nested ones cost no system call, and an exclusive hold taken
/// over a shared one gives the shared lock back when it ends. Not thread-safe: used under the
/// owner's thread lock.
///
/// The lock belongs to the open file description, so every descriptor of one open file shares it;
/// a separately opened descriptor of the same file competes with it like another process.
class InterProcessLock {
public:
    explicit InterProcessLock(int fd = -1)
        : m_fd(fd)
    {
    }
    ~InterProcessLock();
    InterProcessLock(const InterProcessLock&) = delete;
    InterProcessLock& operator=(const InterProcessLock&) = delete;

    bool lock(LockType type);
    bool unlock(LockType type);

    int fd() const { return m_fd; }
    /// Forgets the descriptor and every hold, without a system call: the descriptor is going away.
    void invalidate();
    void setFd(int fd) { m_fd = fd; }
    /// Moves the holds to a new descriptor of the file, taking the system lock they stand for.
    void rebind(int fd);
    uint64_t sharedCount() const { return m_sharedCount; }
    uint64_t exclusiveCount() const { return m_exclusiveCount; }

    /// Releases whatever the system holds for this object.
    bool platformUnLockAll();

private:
    bool platformLock(LockType type, bool unlockFirst);
    bool platformUnLock(bool unlockToShared);

    int m_fd;
    uint64_t m_sharedCount = 0;
    uint64_t m_exclusiveCount = 0;
};

/// One kind of hold on an `InterProcessLock`, switched off entirely when not enabled.
class TypedProcessLock {
public:
    TypedProcessLock(InterProcessLock* lock, LockType type, bool enabled = true)
        : m_lock(lock)
        , m_type(type)
        , m_enabled(enabled)
    {
    }

    void setEnable(bool enabled) { m_enabled = enabled; }
    void lock()
    {
        if (m_enabled)
            m_lock->lock(m_type);
    }
    void unlock()
    {
        if (m_enabled)
            m_lock->unlock(m_type);
    }

private:
    InterProcessLock* m_lock;
    LockType m_type;
    bool m_enabled;
};

}
