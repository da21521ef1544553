#include "game/session/RunningGame.h"

#include "game/detect/GameListManager.h"
#include "game/detect/ProcessSnapshot.h"
#include "game/launch/GameLauncherTool.h"

namespace lumiaro::buddy {
namespace {

/// The store client that many games share: its process says nothing about one game.
constexpr char kSharedStoreClient[] = "steam.exe";

bool runs(const game::GameCardData& card, game::ProcessSnapshot& processes)
{
    for (const QString& name : card.processNames) {
        if (game::GameLauncherTool::isProcessRunning(name, processes))
            return true;
    }
    const QString& login = card.loginLauncherProcessName;
    return card.launchers.isEmpty() && !login.isEmpty()
           && login.compare(QLatin1String(kSharedStoreClient), Qt::CaseInsensitive) != 0
           && game::GameLauncherTool::isProcessRunning(login, processes);
}

}

QString findRunningGameId(game::GameListManager& games)
{
    game::ProcessSnapshot processes = game::ProcessSnapshot::ofSystem();
    for (const game::GameCardData& listed : games.getAllCardData()) {
        if (listed.gameId.isEmpty())
            continue;
        const std::optional<game::GameCardData> card = games.getCardData(listed.gameId);
        if (card && runs(*card, processes))
            return card->gameId;
    }
    return {};
}

QString firstListedGameId(game::GameListManager& games)
{
    const QList<game::GameCardData> cards = games.getAllCardData();
    return cards.isEmpty() ? QString() : cards.first().gameId;
}

}
