#pragma once

#include "game/detect/GameCardData.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// The process-wide table of known games that code outside the game list reads to recognise,
/// describe, start and encode a game. The game list is its only writer; any thread may read.
/// Each call is atomic: a reader sees the whole old table or the whole new one.
namespace lumiaro::game {

/// One known game as the recognisers and encoders need it. Byte strings hold UTF-8.
struct ProcessGameInfo {
    QByteArray name;
    QString displayName;
    qint32 gameId = 0;
    QList<QByteArray> processNames;
    QList<QByteArray> windowTitles;
    QList<QByteArray> windowClasses;
    bool isAntiCheat = false;
    QString iconPath;
    QString iconPathHover;
    QString permissionIcon;
    GameVideoSettings video;
    QString executableName;
    QStringList entranceList;
    QString loginLauncherRegistryPath;
    QString loginLauncherRegistryValue;
    QString loginLauncherRelativePath;
    QString loginLauncherProcessName;
    QList<QByteArray> loginLauncherArguments;
};

/// Replaces the whole table; an empty list clears it.
void SetGameList(const QList<ProcessGameInfo>& games);

/// A copy of the table, in the game list's order; empty until a filled list was set.
QList<ProcessGameInfo> GetGameInfoList();

/// The first entry whose id is `gameId` read as a decimal number.
std::optional<ProcessGameInfo> findProcessGameInfo(const QString& gameId);

/// Every process name of every entry, in table order.
QStringList allProcessNames();

}
