/*
 * Runs a helper program and drives it by lines of text over two pipes, one into its input and one
 * out of its output. Construction returns only after the program has written "ready"; from then on
 * each command waits for a line back, which keeps the two in step. Ending it sends SIGTERM and
 * waits until it has gone, by whichever means its parentage allows.
 */
#include "support/game/FakeGame.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test {

FakeGame::FakeGame(const Options& options)
{
    int input[2];
    int output[2];
    if (::pipe(input) != 0 || ::pipe(output) != 0)
        throw std::runtime_error("no pipe for the fake game");
    std::vector<std::string> arguments{options.windowsPath, "--title", options.title, "--class",
                                       options.className};
    if (options.fullScreen)
        arguments.emplace_back("--fullscreen");
    if (!options.window)
        arguments.emplace_back("--no-window");
    if (options.outsideTheTest)
        arguments.emplace_back("--detach");
    // These pointers borrow the strings' own buffers, so `arguments` must stay unchanged until the
    // spawn.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const int error =
        ::posix_spawn(&m_pid, FAKE_GAME_PROGRAM, &actions, nullptr, argv.data(), environ);
    // With the write end of the output still open here, a read would not end when the program
    // does.
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    m_input = input[1];
    m_output = output[0];
    if (error != 0)
        throw std::runtime_error("the fake game did not start");
    if (options.outsideTheTest) {
        // The process started here ends at once, leaving the game to whoever adopts orphans.
        ::waitpid(m_pid, nullptr, 0);
        m_child = false;
        const std::string line = readLine();
        // "pid 4321" gives 4321, read from the fifth character on; any other line gives -1.
        m_pid = line.starts_with("pid ") ? std::atoi(line.c_str() + 4) : -1;
        if (m_pid <= 0)
            throw std::runtime_error("the fake game did not detach");
    }
    if (readLine() != "ready")
        throw std::runtime_error("the fake game did not get ready");
}

FakeGame::~FakeGame()
{
    end();
    if (m_output >= 0)
        ::close(m_output);
}

// Reads single bytes so that nothing after the newline is taken from the next line. A closed
// output gives what came so far, perhaps nothing.
std::string FakeGame::readLine()
{
    std::string line;
    char c = 0;
    while (::read(m_output, &c, 1) == 1 && c != '\n')
        line.push_back(c);
    return line;
}

void FakeGame::command(const std::string& line)
{
    const std::string text = line + "\n";
    if (::write(m_input, text.data(), text.size()) != ssize_t(text.size()))
        throw std::runtime_error("the fake game does not listen");
    readLine();
}

// May be called again: the pid of -1 left behind stops a second call, and `kill` with -1 would
// signal every process it may reach.
void FakeGame::end()
{
    if (m_pid < 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    if (m_child) {
        ::waitpid(m_pid, &status, 0);
    } else {
        // Not a child, so not to be waited for: its output closes as it ends.
        char byte = 0;
        ssize_t got = 0;
        while ((got = ::read(m_output, &byte, 1)) > 0 || (got < 0 && errno == EINTR))
            ;
    }
    m_pid = -1;
    ::close(m_input);
    m_input = -1;
}

}
