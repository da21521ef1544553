#pragma once

#include <QString>

#include <filesystem>

/// Starting the program when the user logs in, through the installation's launcher, which picks
/// the newest version folder at every start: an update that removes the running version's folder
/// leaves the entry working.
namespace AutoStartUtils {

/// False when the entry could not be written or removed, or no launcher was found.
bool setEnabled(bool enabled);
bool isEnabled();
/// The launcher of the running program's installation; empty when there is none.
QString launcherPath();
/// The launcher of the installation that runs from `programFolder`: in the install root above
/// the version folder, or beside the program in a development build.
QString launcherFor(const std::filesystem::path& programFolder);
/// Writes the entry for `launcher`, which must exist.
bool enableFor(const QString& launcher);

}
