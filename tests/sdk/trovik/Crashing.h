#pragma once

#include <functional>
#include <optional>

namespace trovik_tests {

/// How a child process ended: the signal that ended it, or its exit code.
struct Ending {
    std::optional<int> signal;
    std::optional<int> exitCode;
};

/// Runs `body` in a forked copy of this process, which exits with 0 when `body` returns, and
/// waits for it. The copy must not use the test framework.
Ending runInChild(const std::function<void()>& body);

}
