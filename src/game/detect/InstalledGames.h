#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

/// Where the known games are installed, found without them running: registry entries of the
/// games, their platforms and uninstallers; the libraries of the game platforms; the usual folders
/// on every drive. A place counts only when the game's executable lies in it or a few folders up.
/// Synchronous disk and registry work with nothing cached: keep it off the GUI thread.
namespace lumiaro::game::installed {

struct KnownGame {
    int gameId = 0;
    QString displayName;
    /// Relative paths, "/" separated, tried in order.
    QStringList gameExecutables;
    QStringList launcherExecutables;
    /// How many folders above a candidate are searched too.
    int maxParentLevels = 0;
};

enum class Source { None = 0, Registry = 1, Libraries = 2, CommonFolders = 3 };

struct InstalledGameRecord {
    int gameId = 0;
    bool installed = false;
    QString displayName;
    /// Clean absolute paths with "/".
    QString installDir;
    QString gameExePath;
    /// Empty when no launcher lies beside the game.
    QString launcherExePath;
    Source source = Source::None;
};

/// The games with ids 1, 3, 4 and 5; nothing for another id.
std::optional<KnownGame> knownGame(int gameId);

std::optional<InstalledGameRecord> detectInstalledGame(int gameId);
/// Exactly four records, for the ids 1, 3, 4 and 5, installed or not.
std::vector<InstalledGameRecord> scanInstalledGames();
/// The ids of the installed records that have an id, in their order, joined with ",".
QString installedGameIds(const std::vector<InstalledGameRecord>& records);

/// A registry text (a folder, an executable, an icon reference, an uninstall command line) as a
/// path with "/"; a Windows drive becomes the folder that stands for it.
QString normalizeInstallPath(const QString& text);

}
