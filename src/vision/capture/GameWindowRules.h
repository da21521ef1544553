#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

namespace lumiaro::vision {

/// What the game list says of one known game, as far as its window and its clips go. Texts are
/// UTF-8.
struct GameWindowRule {
    QByteArray name;
    qint32 gameId = 0;
    QList<QByteArray> processNames;
    QList<QByteArray> windowTitles;
    QList<QByteArray> windowClasses;
    qint32 targetWidth = 1280;
    qint32 targetHeight = 720;
    qint32 targetFps = 1;
};

/// A copy of the known games, in the list's order; empty while no list was received. Callable
/// from any thread.
using GameRulesSource = std::function<QList<GameWindowRule>()>;

/// Set once by the application, before the first search.
void setGameRulesSource(GameRulesSource source);
QList<GameWindowRule> gameWindowRules();

}
