#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

/// A game's process for the tests: started as `windowsPath` (say
/// "C:\Program Files\CS2\game\bin\win64\cs2.exe"), with or without a window. Ended at the end of
/// the scope.
class FakeGame {
public:
    struct Options {
        std::string windowsPath = "C:\\Program Files\\CS2\\game\\bin\\win64\\cs2.exe";
        std::string title = "Counter-Strike 2";
        std::string className = "SDL_app";
        bool window = true;
        bool fullScreen = false;
        /// Started as another program would start it, outside the test's own tree of processes.
        bool outsideTheTest = false;
    };

    explicit FakeGame(const Options& options);
    FakeGame(const FakeGame&) = delete;
    FakeGame& operator=(const FakeGame&) = delete;
    ~FakeGame();

    std::uint64_t processId() const { return std::uint64_t(m_pid); }
    /// Sends a command and waits until the game has carried it out.
    void command(const std::string& line);
    /// Ends the game and waits for its end.
    void end();

private:
    std::string readLine();

    int m_pid = -1;
    bool m_child = true;
    int m_input = -1;
    int m_output = -1;
};

}
