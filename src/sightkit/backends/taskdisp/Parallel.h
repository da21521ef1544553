#pragma once

#include <cstddef>
#include <functional>

namespace grsdk::taskdisp {

/// Runs `job` for 0 to `count` - 1 on at most `threads` threads, the caller's among them. Jobs may
/// block, and may call this again. The first exception is passed on once all jobs have ended.
void runInParallel(std::size_t count, std::size_t threads,
                   const std::function<void(std::size_t)>& job);

}
