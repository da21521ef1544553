#include "game/detect/GameWindowFinder.h"

#include "game/detect/ProcessConfig.h"
#include "game/detect/ProcessMonitor.h"
#include "platform/Processes.h"
#include "platform/desktop/OtherWindows.h"

namespace lumiaro::game {
namespace {

bool classFits(const ProcessGameInfo& game, const QString& className)
{
    if (game.windowClasses.isEmpty())
        return true;
    for (const QByteArray& wanted : game.windowClasses) {
        if (!wanted.isEmpty() && className.contains(QString::fromUtf8(wanted), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

}

platform::WindowHandle findWindowOfGame(int gameId)
{
    QList<ProcessGameInfo> games = GetGameInfoList();
    if (gameId > 0)
        games.removeIf([gameId](const ProcessGameInfo& game) { return game.gameId != gameId; });
    if (games.isEmpty())
        return platform::WindowHandle::none;
    for (const platform::WindowHandle window : platform::windows::list()) {
        const auto process = platform::windows::processId(window);
        if (process == 0)
            continue;
        const QString image = QString::fromStdString(platform::processes::imageName(process));
        const QString className = QString::fromStdString(platform::windows::className(window));
        for (const ProcessGameInfo& game : std::as_const(games)) {
            QStringList names;
            for (const QByteArray& name : game.processNames)
                names.append(QString::fromUtf8(name));
            if (ProcessMonitor::matchesProcessName(image, names) && classFits(game, className))
                return window;
        }
    }
    return platform::WindowHandle::none;
}

}
