#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lumiaro {

/// Where the game-data mod goes: the folder of the game's executable, and the game's root.
/// Both empty when the game is not found; both with native separators.
struct PbzInstallTarget {
    QString pluginDir;
    QString gameRoot;
};

/// What the installed-game lookup knows of the game.
struct PbzGameLocation {
    QString installDir;
    QString gameExePath;
};

/// Finds the installed game; set once by the application, over the installed-game discovery.
using PbzGameLocator = std::function<std::optional<PbzGameLocation>()>;
void setPbzGameLocator(PbzGameLocator locator);

/// The game id whose folder receives the mod.
inline constexpr int kPbzGameId = 5;

/// The shipped files, relative to the payload folder and to the plugin folder, in install order.
const QStringList& pbzPluginManifest();
/// The manifest entries that belong to the mod alone, not to the scripting host.
const QStringList& pbzModOnlyFiles();

/// The payload folder beside the program.
QString pbzPayloadDir();

PbzInstallTarget resolvePbzInstallTarget();
/// Whether `folder` (the plugin folder when empty) holds exactly the shipped payload. Reads and
/// hashes every file; changes nothing.
bool isPbzPluginCurrent(const QString& folder);

QStringList missingPayloadFiles(const QString& payloadDir);
/// Every manifest path under `targetDir` that is not the same as the payload's, sorted. Extra
/// files of the target do not count.
QStringList differingPluginFiles(const QString& targetDir, const QString& payloadDir);
bool sameInstalledEntry(const QString& payloadDir, const QString& targetDir,
                        const QString& relativePath);
/// No link or junction on the way from `folder` down `relativePath`; missing parts pass.
bool isLinkFreePath(const QString& folder, const QString& relativePath);
/// Empty when the file cannot be read whole.
QByteArray fileSha256(const QString& path);
/// Deletes the mod's own files, leaving the scripting host; `error` gets the text for the user.
bool removePbzModFiles(const QString& targetDir, QString* error);

/// Installs and removes the mod with one click. On failure `error` (when given) receives the
/// text for the user and the details go to the log.
namespace GameSkillsLauncher {

bool installPlugin(const QString& targetDir, QString* error = nullptr);
bool uninstallMod(const QString& targetDir, QString* error = nullptr);

bool checkTargetDir(const QString& targetDir, QString* error);
bool hasLinkedPaths(const QString& folder);
bool reportFailure(QString* error, const QString& message, const QString& detail);

}

}
