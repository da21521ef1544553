/*
 * Runs the local server as a child process for as long as a DevServer lives, with two pipes
 * between them. The constructor returns once the server has printed a line, and then reloads the
 * settings from services.json. The write end of the server's standard input stays open in m_input;
 * closing it is the sign for the server to end.
 */
#include "DevServer.h"

#include "sdk/services/AppFolders.h"
#include "sdk/services/ServiceSettings.h"
#include "support/BuildFolders.h"
#include "support/TestFolders.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string>

extern char** environ;

namespace trovik_tests {
namespace {

/// The first line that the server prints, once it listens.
std::string readLine(int descriptor)
{
    std::string line;
    char c = 0;
    for (;;) {
        // One byte at a time, so that the call returns at the newline and does not wait for more
        // output. A read of 0 bytes is the end of the pipe.
        const ssize_t got = ::read(descriptor, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw std::runtime_error("the local server ended before it listened");
        if (c == '\n')
            return line;
        line += c;
    }
}

}

DevServer::DevServer()
    : m_state(testing_support::privateRoot() / "devserver")
    , m_services(lumiaro::appConfigFolder() / lumiaro::ServiceSettings::kFileName)
{
    // A fresh state for each case: no uploads of an earlier one.
    std::filesystem::remove_all(m_state);
    std::filesystem::create_directories(m_services.parent_path());
    int input[2];
    int output[2];
    if (::pipe(input) != 0 || ::pipe(output) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // The child must not keep the write end of its own input, or it would never see the end of
    // that input.
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const std::string state = m_state.string();
    const std::string services = m_services.string();
    const std::string runScript = (test::buildFolder() / "devserver/run").string();
    const char* arguments[] = {runScript.c_str(), "--state",     state.c_str(), "--services",
                               services.c_str(),  "--until-eof", nullptr};
    const int failed = posix_spawn(&m_pid, runScript.c_str(), &actions, nullptr,
                                   const_cast<char**>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    // The parent has closed its copy of the output's write end, so readLine sees the end of the
    // pipe if the server dies early.
    m_input = input[1];
    if (failed != 0) {
        ::close(output[0]);
        throw std::runtime_error("cannot start " + runScript);
    }
    try {
        readLine(output[0]);
    } catch (...) {
        ::close(output[0]);
        throw;
    }
    ::close(output[0]);
    lumiaro::ServiceSettings::reload();
}

DevServer::~DevServer()
{
    ::close(m_input);
    int status = 0;
    // The input is closed first, as waiting for a server that still waits for its input would
    // hang. The check of m_pid matters because waitpid takes -1 as any child.
    while (m_pid > 0 && ::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
}

nlohmann::json DevServer::uploads() const
{
    std::ifstream in(m_state / "state.json");
    // With exceptions off, a missing or half-written file gives a discarded value, which counts as
    // no uploads.
    const nlohmann::json state = nlohmann::json::parse(in, nullptr, false);
    if (state.is_discarded() || !state.contains("log_uploads"))
        return nlohmann::json::array();
    return state["log_uploads"].value("files", nlohmann::json::array());
}

std::filesystem::path DevServer::uploadFolder(const std::string& batch) const
{
    return m_state / "log_uploads" / batch;
}

}
