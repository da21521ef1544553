#pragma once

#include <chrono>
#include <functional>

namespace test {

/// Runs the event loop until `condition` holds; false when it still does not after `patience`.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds patience = std::chrono::seconds(60));

/// Runs the event loop for `time`.
void runEventsFor(std::chrono::milliseconds time);

}
