#include "support/server/LogCapture.h"

#include "support/server/Paths.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace test {
namespace {

std::filesystem::path capture;

}

// The log ends on the standard error stream, which is sent to a file from here on.
void startLogging()
{
    if (!capture.empty())
        return;
    capture = scratchFolder() / "log.txt";
    const int file = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (file < 0 || ::dup2(file, STDERR_FILENO) < 0)
        throw std::runtime_error("cannot capture the log");
    ::close(file);
}

std::string logText()
{
    std::fflush(stderr);
    std::ifstream file(capture);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}
