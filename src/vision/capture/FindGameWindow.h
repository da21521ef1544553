#pragma once

#include "platform/desktop/DesktopWindows.h"
#include "platform/desktop/WindowHandle.h"
#include "vision/capture/GameWindowRules.h"

#include <QList>

#include <vector>

namespace lumiaro::vision {

/// The best visible, normal-sized top-level window of the game `gameId` (any known game for 0 or
/// below), by process, class and the longest title keyword; none when nothing qualifies, with the
/// reason in the log. Any thread.
platform::WindowHandle FindGameWindow(int gameId);

/// The same choice among `windows`, in enumeration order, against `rules`.
platform::WindowHandle chooseGameWindow(const std::vector<platform::OtherWindow>& windows,
                                        const QList<GameWindowRule>& rules, int gameId);

}
