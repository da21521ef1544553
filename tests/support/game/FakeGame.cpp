#include "support/game/FakeGame.h"

#include <csignal>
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
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    m_input = input[1];
    m_output = output[0];
    if (error != 0)
        throw std::runtime_error("the fake game did not start");
    if (readLine() != "ready")
        throw std::runtime_error("the fake game did not get ready");
}

FakeGame::~FakeGame()
{
    end();
    if (m_output >= 0)
        ::close(m_output);
}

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

void FakeGame::end()
{
    if (m_pid < 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    ::close(m_input);
    m_input = -1;
}

}
