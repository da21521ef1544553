/*
 * Keeps a list of playing motions and applies them in start order, so a newer one is mixed over
 * the results of older ones. Starting a motion shortens the remaining time of the others, and
 * updateMotion computes their fades, applies them and then removes those that have ended.
 */
#include "pet/model/MotionManager.h"

#include "pet/model/Puppet.h"

#include <algorithm>

namespace lumiaro::puppet {

MotionManager::~MotionManager()
{
    stopAllMotions();
}

MotionManager::Handle MotionManager::startMotionPriority(MotionBase* motion, bool owned,
                                                         int priority)
{
    if (priority == m_reserve)
        m_reserve = 0;
    m_current = priority;
    if (!motion)
        return -1;
    // Whatever plays now gives way within its own fade-out time.
    for (Entry& e : m_entries) {
        const float end = m_userTime + e.motion->fadeOutTime();
        // An end can only move closer: at time 10 with a fade-out of 0.5 it becomes 10.5, but a
        // motion due to end at 10.2 keeps 10.2.
        if (e.endTime < 0 || e.endTime > end) {
            e.endTime = end;
            e.fadeOutStart = m_userTime;
        }
    }
    m_entries.push_back({motion, owned, m_next});
    return m_next++;
}

bool MotionManager::reserveMotion(int priority)
{
    // An equal priority is refused too, so a request must exceed both the playing and the reserved
    // one.
    if (priority <= m_reserve || priority <= m_current)
        return false;
    m_reserve = priority;
    return true;
}

bool MotionManager::updateMotion(Puppet& puppet, float dt)
{
    m_userTime += dt;
    bool updated = false;
    for (Entry& e : m_entries) {
        if (!e.started) {
            e.started = true;
            e.startTime = m_userTime - dt; // the first frame shows the motion's start
            const float length = e.motion->duration();
            if (length > 0 && e.endTime < 0)
                e.endTime = e.startTime + length;
        }
        const float t = m_userTime - e.startTime;
        const float fadeIn = e.motion->fadeInTime() <= 0 ? 1 : easeSine(t / e.motion->fadeInTime());
        float fadeOut = 1;
        if (e.endTime >= 0 && e.motion->fadeOutTime() > 0)
            fadeOut = easeSine((e.endTime - m_userTime) / e.motion->fadeOutTime());
        e.motion->apply(puppet, t, e.previousTime, fadeIn * fadeOut);
        e.previousTime = t;
        updated = true;
    }
    // Ended motions are removed after the apply loop, so each still gets its last frame.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->endTime >= 0 && it->endTime <= m_userTime) {
            release(*it);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    if (m_entries.empty())
        m_current = 0;
    return updated;
}

void MotionManager::release(Entry& entry)
{
    // The handler receives the motion's pointer, so it must run before the delete.
    entry.motion->notifyFinished();
    if (entry.owned)
        delete entry.motion;
}

void MotionManager::stopAllMotions()
{
    for (Entry& e : m_entries)
        if (e.owned)
            delete e.motion;
    m_entries.clear();
    m_current = 0;
}

}
