#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace nexo::qz::common {
class GameInfo;
}

namespace lumiaro::game {

struct ProcessGameInfo;

/// How the game video encoder samples and cuts a game's picture.
struct GameVideoSettings {
    qint32 targetWidth = 1280;
    qint32 targetHeight = 720;
    qint32 targetFps = 1;
    qint32 sampleIntervalMs = 1000;
    qint32 beginMs = 3000;
    qint32 endMs = 0;

    friend bool operator==(const GameVideoSettings&, const GameVideoSettings&) = default;
};

/// A further program started together with a launcher.
struct GameLauncherExecutable {
    QString registryPath;
    QString registryValue;
    QString relativePath;
    QString processName;
    QStringList fallbackPaths;
    QStringList arguments;
};

/// An executable linked to a launcher.
struct GameLauncherEntrance {
    QString executableName;
    QStringList entranceList;
};

/// One of the programs through which a game can be started.
struct GameLauncherEntry {
    QString id;
    QString displayName;
    QString iconPath;
    QString iconPathSelected;
    QString iconPathHover;
    QString registryPath;
    QString registryValue;
    QString relativePath;
    QString processName;
    QStringList fallbackPaths;
    QStringList arguments;
    QStringList companionLauncherIds;
    QList<GameLauncherExecutable> additionalExecutables;
    QList<GameLauncherEntrance> linkLaunchers;
};

/// What the program knows of one game of the server's list: how to recognise it running, how to
/// start it and how to encode its video. A plain value.
struct GameCardData {
    QString gameId;
    QString name;
    QString displayName;
    QString iconPath;
    QString iconPathHover;
    QString permissionIcon;
    bool isAntiCheat = false;
    QStringList processNames;
    QStringList windowTitles;
    QStringList windowClasses;
    QString executableName;
    QStringList entranceList;
    QString loginLauncherRegistryPath;
    QString loginLauncherRegistryValue;
    QString loginLauncherRelativePath;
    QString loginLauncherProcessName;
    QStringList loginLauncherArguments;
    QList<GameLauncherEntry> launchers;
    GameVideoSettings video;

    /// Never fails: what cannot be read keeps its default.
    static GameCardData fromGameInfo(const nexo::qz::common::GameInfo& info);

    ProcessGameInfo toProcessGameInfo() const;
};

}
