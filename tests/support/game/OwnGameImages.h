#pragma once

#include "support/game/FakeGame.h"

#include <QString>

#include <unistd.h>

namespace test {

/// A game's program name of this test's own ("aster-1234.exe" for "aster"), so that no process
/// elsewhere on the machine is taken for the game.
inline QString ownGameImage(const char* stem)
{
    return QStringLiteral("%1-%2.exe").arg(stem).arg(::getpid());
}

/// A game started as `image` from a games folder, with no window.
inline FakeGame::Options windowlessGame(const QString& image)
{
    FakeGame::Options options;
    options.windowsPath = "C:\\Games\\" + image.toStdString();
    options.window = false;
    return options;
}

}
