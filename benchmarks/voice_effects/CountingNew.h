#pragma once

#include <cstddef>

/// Heap allocations made by this thread while `active` is set.
struct CountingNew {
    bool active = false;
    std::size_t count = 0;
};
extern thread_local CountingNew countingNew;
