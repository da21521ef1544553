#pragma once

#include "platform/desktop/WindowHandle.h"
#include "vision/capture/GameWindowRules.h"

#include <QProcess>
#include <QSize>
#include <QString>

namespace test {

/// The stand-in game's window on the private desktop, for as long as the object lives.
class FakeGame {
public:
    /// Quadrants of red, green, blue and white, or the pixels of `frameFile` (`frameSize` BGRA)
    /// stretched over the window.
    FakeGame(const QString& title, int width, int height, const QString& frameFile = {},
             QSize frameSize = {});
    ~FakeGame();

    platform::WindowHandle window() const { return m_window; }
    /// Hides the window, turns its quadrants a quarter round, red to the top right, and shows it
    /// again; returns once it is back on screen.
    void leaveAndReturn();
    /// Hides the window; returns once it is off the screen.
    void leave();
    /// Turns the quadrants of a hidden window a quarter round and shows it; returns once it is
    /// back.
    void comeBack();
    /// Ends the game, as a user closing it would.
    void quit();

    /// The rule that the game list would give it, under `gameId`.
    static lumiaro::vision::GameWindowRule rule(int gameId, const QByteArray& titleKeyword = {});

private:
    /// Sends one of the window's commands and waits for its answer.
    void command(char what);

    QProcess m_process;
    platform::WindowHandle m_window = platform::WindowHandle::none;
};

/// The game list holds exactly these rules until the next call.
void useGameRules(const QList<lumiaro::vision::GameWindowRule>& rules);

}
