/*
 * Holds one process-wide source of game rules; the lock covers only copying it, so the source
 * itself runs unlocked and may take its time.
 */
#include "vision/capture/GameWindowRules.h"

#include <mutex>

namespace lumiaro::vision {

namespace {

std::mutex g_mutex;
GameRulesSource g_source;

}

void setGameRulesSource(GameRulesSource source)
{
    const std::scoped_lock lock(g_mutex);
    g_source = std::move(source);
}

QList<GameWindowRule> gameWindowRules()
{
    GameRulesSource source;
    {
        const std::scoped_lock lock(g_mutex);
        source = g_source;
    }
    return source ? source() : QList<GameWindowRule>{};
}

}
