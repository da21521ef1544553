#pragma once

#include <QString>

#include <string>

/// The file operations of the in-place update. Every step that the launcher could observe half
/// done is done under another name and then renamed, so that a process killed at any point leaves
/// an installation that starts. Failures are logged and answered as false; nothing is retried.
/// Any thread.
namespace appupdate {

inline constexpr char kVersionKey[] = "Software\\Corvane\\Lumiaro";
inline constexpr char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\com.corvane.Lumiaro";

/// The install root's file of the launcher, and a version folder's file of the program.
QString launcherFileName();
QString programFileName();

/// The newest version in the package at `resourceRoot`, with its folder in `folder`: of its
/// version folders, or the root itself when it is one. Empty when it holds none.
QString findNewestVersionFolder(const QString& resourceRoot, QString& folder);

/// The launcher that the package brings, beside its version folders or inside the newest; empty
/// when it brings none.
QString findPackageLauncher(const QString& resourceRoot, const QString& packageFolder);

/// Puts the version folder `packageFolder` in place as `destination`, which appears whole or not
/// at all, then the launcher when the package brings one. Refuses the running program's folder.
bool copyPackage(const QString& packageFolder, const QString& destination,
                 const QString& newLauncher, const QString& launcherTarget);

/// Copies every file and folder below `source`, hidden ones included, keeping their permissions.
bool copyTree(const QString& source, const QString& destination);

/// Makes `destination`, which may be a running program, a copy of `source`: it holds the old
/// file or the new one at every moment.
bool replaceFile(const QString& source, const QString& destination);

/// Raises the installed version in the registry to the running one when that runs from a version
/// folder; never lowers it.
void syncRegistryVersion(const QString& programFolder, const std::string& version);
void updateRegistryVersionValue(const char* key, const char* valueName, const std::string& version);

/// Removes the version folders below the running one, never the running folder itself, and what
/// killed copies or removals of such versions left behind.
void cleanupOldVersions(const QString& installRoot, const QString& programFolder,
                        const std::string& version);

}
