/*
 * Forks, runs the given function in the child and turns the wait status into an Ending that holds
 * the signal or the exit code.
 */
#include "Crashing.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace trovik_tests {

Ending runInChild(const std::function<void()>& body)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    // _exit skips the exit handlers and the unflushed stdio buffers that the child copied from its
    // parent.
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    }
    Ending ending;
    if (WIFSIGNALED(status))
        ending.signal = WTERMSIG(status);
    if (WIFEXITED(status))
        ending.exitCode = WEXITSTATUS(status);
    return ending;
}

}
