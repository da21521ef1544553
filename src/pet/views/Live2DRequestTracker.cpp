/*
 * Keeps the state of model requests under one mutex. `begin` replaces the current request;
 * `finish` or `cancel` ends one, and its record then goes into the table of ended ones, where a
 * first ending stands and a later one is ignored.
 */
#include "pet/views/Live2DRequestTracker.h"

namespace lumiaro {

std::uint64_t Live2DRequestTracker::begin(const QString& url, const QString& key)
{
    const std::lock_guard lock(m_mutex);
    m_current = {m_nextId, url, key, Requested, NoFailure};
    return m_nextId++;
}

bool Live2DRequestTracker::isCurrentLocked(std::uint64_t id) const
{
    // Zero is the id of an empty record, so it does not count as current.
    return id != 0 && id == m_current.id && !m_finished.contains(id);
}

bool Live2DRequestTracker::isCurrent(std::uint64_t id) const
{
    const std::lock_guard lock(m_mutex);
    return isCurrentLocked(id);
}

void Live2DRequestTracker::finish(std::uint64_t id, bool ok, int kind)
{
    const std::lock_guard lock(m_mutex);
    if (id == 0 || m_finished.contains(id))
        return;
    // Only the current request's url and key are kept, so one that was replaced before it finished
    // gets a record without them.
    Request record = id == m_current.id ? m_current : Request{};
    record.id = id;
    record.state = ok ? Ready : Failed;
    record.outcome = ok ? NoFailure : kind;
    m_finished.insert(id, record);
    if (id == m_current.id)
        m_current = record;
}

void Live2DRequestTracker::cancel(std::uint64_t id)
{
    const std::lock_guard lock(m_mutex);
    if (!isCurrentLocked(id))
        return;
    m_current.state = Canceled;
    m_finished.insert(id, m_current);
}

bool Live2DRequestTracker::coversUrl(const QString& url) const
{
    const std::lock_guard lock(m_mutex);
    return m_current.id != 0 && m_current.url == url && m_current.state != Failed
           && m_current.state != Canceled;
}

Live2DRequestTracker::Request Live2DRequestTracker::current() const
{
    const std::lock_guard lock(m_mutex);
    return m_current;
}

Live2DRequestTracker::Request Live2DRequestTracker::finished(std::uint64_t id) const
{
    const std::lock_guard lock(m_mutex);
    return m_finished.value(id);
}

}
