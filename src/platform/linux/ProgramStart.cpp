#include "platform/ProgramStart.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

/// Waits for a child without being cut short by a signal.
int waitForChild(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

/// Hands `error` to the parent through `pipe` and ends the process.
[[noreturn]] void failChild(int pipe, int error)
{
    [[maybe_unused]] const auto written = ::write(pipe, &error, sizeof error);
    ::_exit(127);
}

bool sessionHasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

}

int startProgramDetached(const std::filesystem::path& file,
                         const std::filesystem::path& workingFolder)
{
    // The grandchild reports a failed start through a pipe that closes by itself on success, and
    // the child in between ends at once, so that nobody has to wait for the program.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    const std::string program = file.string();
    const std::string folder = workingFolder.string();
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return error;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0)
            failChild(report[1], errno);
        if (grandchild > 0)
            ::_exit(0);
        if (::chdir(folder.c_str()) != 0)
            failChild(report[1], errno);
        char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        ::execv(program.c_str(), arguments);
        failChild(report[1], errno);
    }
    ::close(report[1]);
    waitForChild(child);
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {}
    ::close(report[0]);
    return got == ssize_t(sizeof error) ? error : 0;
}

void showErrorBox(std::string_view caption, std::string_view text)
{
    if (!sessionHasDisplay())
        return;
    const std::string title(caption);
    const std::string message(text);
    const pid_t child = ::fork();
    if (child < 0)
        return;
    if (child == 0) {
        const char* arguments[] = {
            "xmessage", "-title", title.c_str(), "-center", "-xrm",          "*international: true",
            "-buttons", "OK:0",   "-default",    "OK",      message.c_str(), nullptr};
        ::execvp(arguments[0], const_cast<char* const*>(arguments));
        ::_exit(127);
    }
    waitForChild(child);
}

}
