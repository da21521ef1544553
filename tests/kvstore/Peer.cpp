/*
 * Starts the helper program qvst_peer with its standard streams on pipes and talks to it in lines
 * of text. The constructor spawns it and keeps the parent's three pipe ends. ask() sends a line
 * and reads one back, leaving surplus output in m_pending, which readAll() later puts first.
 * wait() reaps the process and resets m_pid, after which kill() and the destructor send no more
 * signals.
 */
#include "Peer.h"
#include "support/BuildFolders.h"

#include "TestFolders.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kvtest {

namespace {

std::string readUntilClosed(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    return text;
}

}

Peer::Peer(const std::filesystem::path& root, const std::string& id, const std::string& mode,
           const std::string& command)
{
    int in[2], out[2], err[2];
    // Close-on-exec keeps the original descriptors out of the new program; the dup2 actions below
    // give it copies on 0, 1 and 2 without that flag.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    const std::string program = (test::buildFolder() / "tests/kvstore/qvst_peer").string();
    const std::string rootText = root.string();
    std::vector<char*> argv = {
        const_cast<char*>(program.c_str()), const_cast<char*>(rootText.c_str()),
        const_cast<char*>(id.c_str()),      const_cast<char*>(mode.c_str()),
        const_cast<char*>(command.c_str()), nullptr};
    const int failed =
        posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent has to drop the child's ends: while it held a write end of stdout or stderr
    // itself, reading until closed would never finish.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    m_in = in[1];
    m_out = out[0];
    m_err = err[0];
    // posix_spawn returns the error number instead of setting errno, so strerror takes that
    // result.
    if (failed)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(failed));
}

Peer::~Peer()
{
    if (m_in >= 0)
        ::close(m_in);
    // Killing first keeps wait() from blocking on a process that is still serving.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        wait();
    }
    if (m_out >= 0)
        ::close(m_out);
    if (m_err >= 0)
        ::close(m_err);
}

std::string Peer::ask(const std::string& line)
{
    const std::string sent = line + "\n";
    if (::write(m_in, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size()))
        return "write failed";
    for (;;) {
        // One read may bring part of a line or several: with "ok\nval" pending, "ok" is returned
        // and "val" stays for the next call.
        const size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            std::string answer = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return answer;
        }
        char buffer[4096];
        const ssize_t got = ::read(m_out, buffer, sizeof buffer);
        if (got <= 0 && errno != EINTR)
            return "closed";
        if (got > 0)
            m_pending.append(buffer, static_cast<size_t>(got));
    }
}

std::string Peer::readAll()
{
    std::string text = std::move(m_pending);
    m_pending.clear();
    return text + readUntilClosed(m_out);
}

std::string Peer::readErrors()
{
    return readUntilClosed(m_err);
}

void Peer::kill()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGKILL);
}

int Peer::wait()
{
    if (m_pid <= 0)
        return -1;
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
    // The system may reuse a reaped pid, so it is forgotten here; a second wait() returns -1.
    m_pid = -1;
    return status;
}

std::filesystem::path freshRoot(const std::string& name)
{
    static int counter = 0;
    std::filesystem::path root =
        testing_support::privateRoot() / ("qvst-" + name + "-" + std::to_string(++counter));
    std::filesystem::create_directories(root);
    return root;
}

}
