#pragma once

#include "pet/model/MotionBase.h"

#include <memory>
#include <vector>

namespace lumiaro::puppet {

class Puppet;

/// Plays motions one over another: a new motion fades in while the ones before it fade out.
/// Priorities decide which request may start one; when the last motion ends the current priority
/// returns to 0, so that the next idle request is taken.
class MotionManager {
public:
    using Handle = int;
    ~MotionManager();

    /// `owned` motions are deleted when they end or are stopped. A reservation at the same
    /// priority is cleared.
    Handle startMotionPriority(MotionBase* motion, bool owned, int priority);
    /// Whether a request at `priority` may start a motion; it then holds the reservation.
    bool reserveMotion(int priority);
    void setReservePriority(int priority) { m_reserve = priority; }
    int reservePriority() const { return m_reserve; }
    int currentPriority() const { return m_current; }

    /// Advances every motion by `dt` seconds; true when a motion set values on this frame.
    bool updateMotion(Puppet& puppet, float dt);
    bool isFinished() const { return m_entries.empty(); }
    void stopAllMotions();

private:
    struct Entry {
        MotionBase* motion;
        bool owned;
        Handle handle;
        bool started = false;
        float startTime = 0;
        float endTime = -1;
        float fadeOutStart = -1;
        float previousTime = 0;
    };
    void release(Entry& entry);

    std::vector<Entry> m_entries;
    float m_userTime = 0;
    int m_current = 0;
    int m_reserve = 0;
    Handle m_next = 1;
};

}
