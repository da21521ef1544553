#include "Processes.h"

#include "../support/TestFolders.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace test {
namespace {

int forkOrThrow()
{
    const int pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    return pid;
}

}

Child::Child(const std::function<int()>& body)
    : m_pid(forkOrThrow())
{
    if (m_pid == 0)
        ::_exit(body());
}

Child Child::afterRunning(const std::function<void()>& body)
{
    int ready[2];
    if (::pipe(ready) != 0)
        throw std::runtime_error("pipe failed");
    Child child;
    child.m_pid = forkOrThrow();
    if (child.m_pid == 0) {
        ::close(ready[0]);
        body();
        const char done = 1;
        if (::write(ready[1], &done, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    const bool ran = ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
    if (!ran)
        throw std::runtime_error("the child process ended early");
    return child;
}

Child::~Child()
{
    kill();
}

int Child::wait()
{
    collect(0);
    return m_exitCode;
}

bool Child::running()
{
    return collect(WNOHANG) == 0;
}

/// Answers what waitpid answered; 0 while the copy runs.
int Child::collect(int options)
{
    if (m_pid <= 0)
        return -1;
    int status = 0;
    int result;
    while ((result = ::waitpid(m_pid, &status, options)) < 0 && errno == EINTR) {}
    if (result != 0) {
        m_pid = -1;
        m_exitCode = result > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

void Child::kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    wait();
}

int inChildProcess(const std::function<int()>& body)
{
    return Child(body).wait();
}

ScopedVariable::ScopedVariable(const char* name, const char* value)
    : m_name(name)
{
    if (const char* old = std::getenv(name)) {
        m_wasSet = true;
        m_old = old;
    }
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

ScopedVariable::~ScopedVariable()
{
    if (m_wasSet)
        ::setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

std::filesystem::path scratchFolder()
{
    static int made = 0;
    const auto folder = testing_support::privateRoot() / ("scratch-" + std::to_string(++made));
    std::filesystem::create_directories(folder);
    return folder;
}

}
