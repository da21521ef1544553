#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// How an installation is laid out, for the launcher and the updater alike: the launcher in the
/// install root beside one folder per installed version, each named by its version and holding the
/// program. Qt-free.
namespace lumiaro::install {

inline constexpr std::string_view kProgramName = "Lumiaro";
inline constexpr std::string_view kLauncherName = "LumiaroLauncher";
/// The folder of a development build, started when no version folder is installed.
inline constexpr std::string_view kDebugFolderName = "Debug";

/// The file names of the program and of the launcher on this system.
std::filesystem::path programFileName();
std::filesystem::path launcherFileName();

/// The dot-separated components of a version, each a decimal number.
using VersionNumber = std::vector<std::uint64_t>;

/// Empty unless `text` is one or more runs of ASCII digits joined by single dots: 0.1.8.513 is a
/// version; "", 1..2, .1, 1., 1.2a and v1 are not.
std::optional<VersionNumber> parseVersion(std::string_view text);

/// Component by component from the first, a missing component counting as 0: 1.10 is above 1.9,
/// 2 above 1.99.99, and 1.2 equals 1.2.0.
std::strong_ordering compareVersions(const VersionNumber& a, const VersionNumber& b);

/// -1, 0 or 1 for two version texts; a text that is no version counts as below every version.
int compareVersionTexts(std::string_view a, std::string_view b);

/// Of `names`, the highest version; the first listed wins a tie. Empty when none is a version.
std::string newestVersion(std::span<const std::string> names);

/// Whether `folder` directly holds an entry under the program's file name, of whatever kind.
bool holdsProgram(const std::filesystem::path& folder);

/// The name of the sub-folder of `root` with the highest version that holds the program, in the
/// order the file system lists them; empty when none does or `root` cannot be listed.
std::string newestVersionFolder(const std::filesystem::path& root);

}
