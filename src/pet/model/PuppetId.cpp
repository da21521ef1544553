/*
 * Interns names in one process-wide set guarded by a mutex and hands out pointers to its strings
 * as handles.
 */
#include "pet/model/PuppetId.h"

#include <mutex>
#include <set>

namespace lumiaro::puppet {

namespace {

struct Registry {
    std::mutex mutex;
    // Set nodes never move, so handles stay valid as names are added; the transparent comparator
    // finds a string_view without building a string.
    std::set<std::string, std::less<>> names;
};

Registry& registry()
{
    static Registry* const instance = new Registry; // outlives every static that holds a handle
    return *instance;
}

const std::string kEmpty;

}

const std::string& PuppetId::name() const
{
    return m_name ? *m_name : kEmpty;
}

PuppetId internId(std::string_view name)
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    auto found = r.names.find(name);
    if (found == r.names.end())
        found = r.names.emplace(name).first;
    return PuppetId(&*found);
}

}
