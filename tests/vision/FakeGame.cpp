/*
 * Starts a small window program as a child process and steers it through its pipes: a command is
 * one byte on its input, and the answer is one line on its output. The constructor waits for a
 * first line before it searches the desktop for the window, and quit ends the program by closing
 * its input.
 */
#include "FakeGame.h"

#include "platform/desktop/DesktopWindows.h"
#include "support/server/Wait.h"

#include <gtest/gtest.h>

namespace test {

namespace {

constexpr int kStartMs = 20'000;
constexpr char kExe[] = "fake_game_window";

}

FakeGame::FakeGame(const QString& title, int width, int height, const QString& frameFile,
                   QSize frameSize)
{
    QStringList arguments{title, QString::number(width), QString::number(height)};
    if (!frameFile.isEmpty())
        arguments << frameFile << QString::number(frameSize.width())
                  << QString::number(frameSize.height());
    m_process.start(QStringLiteral(FAKE_GAME_WINDOW), arguments);
    if (!m_process.waitForStarted(kStartMs))
        throw std::runtime_error("the fake game did not start");
    // Output can arrive in pieces, so the loop waits for a full line; the time limit applies to
    // each wait, not to the sum.
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(kStartMs))
            throw std::runtime_error("the fake game showed no window");
    const std::string wanted = title.toStdString();
    // Process name and title together identify the window. With several matches the last one is
    // kept, so games running side by side need different titles.
    for (const platform::OtherWindow& other : platform::topLevelWindows())
        if (other.exeName == kExe && other.title == wanted)
            m_window = other.handle;
    if (m_window == platform::WindowHandle::none)
        throw std::runtime_error("the fake game's window is not on the desktop");
}

FakeGame::~FakeGame()
{
    quit();
}

void FakeGame::leaveAndReturn()
{
    command('h');
}

void FakeGame::leave()
{
    command('-');
}

void FakeGame::comeBack()
{
    command('+');
}

void FakeGame::command(char what)
{
    // Drops earlier output, so that the next line read is the answer to this command.
    m_process.readAll();
    m_process.write(&what, 1);
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(kStartMs))
            throw std::runtime_error("the fake game's window did not answer");
    m_process.readLine();
}

void FakeGame::quit()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(kStartMs))
        m_process.kill();
    // Collects the process after a kill; if it has already finished, this returns at once.
    m_process.waitForFinished();
}

lumiaro::vision::GameWindowRule FakeGame::rule(int gameId, const QByteArray& titleKeyword)
{
    lumiaro::vision::GameWindowRule rule;
    rule.name = "fake" + QByteArray::number(gameId);
    rule.gameId = gameId;
    rule.processNames = {"fake_game_window.exe"};
    if (!titleKeyword.isEmpty())
        rule.windowTitles = {titleKeyword};
    return rule;
}

void useGameRules(const QList<lumiaro::vision::GameWindowRule>& rules)
{
    // The lambda holds its own copy of the list, because it is called after the argument may be
    // gone.
    lumiaro::vision::setGameRulesSource([rules] { return rules; });
}

}
