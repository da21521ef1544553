#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace test {

/// A forked copy of this process. The copy must not use the test framework. One that still runs
/// at the end of the scope is killed.
class Child {
public:
    /// Runs `body` alongside this process and exits with its result.
    explicit Child(const std::function<int()>& body);

    /// Returns once `body` has run in the copy, which then waits to be killed.
    static Child afterRunning(const std::function<void()>& body);

    Child(Child&& other) noexcept
        : m_pid(std::exchange(other.m_pid, -1))
        , m_exitCode(other.m_exitCode)
    {
    }
    Child& operator=(Child&&) = delete;
    ~Child();

    /// The copy's exit code, or -1 when it did not end normally.
    int wait();

    /// False once the copy has ended; `wait` then answers at once.
    bool running();

    /// Ends the copy at once, as a crash would.
    void kill();

private:
    Child() = default;

    int collect(int options);

    int m_pid = -1;
    int m_exitCode = -1;
};

/// Runs `body` in a forked copy of this process and answers its result (see `Child`).
int inChildProcess(const std::function<int()>& body);

/// Sets an environment variable, or removes it for a null value, until the end of the scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value);
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ~ScopedVariable();

private:
    std::string m_name;
    bool m_wasSet = false;
    std::string m_old;
};

/// A new, empty folder of this test process's own.
std::filesystem::path scratchFolder();

}
