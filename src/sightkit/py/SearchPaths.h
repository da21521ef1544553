#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace grsdk {

inline constexpr char kSitePackagesVariable[] = "GRSDK_PYTHON_SITE_PACKAGES";

/// Keeps at least one character, so that a root stays a root.
std::string withoutTrailingSeparators(std::string_view folder);

/// Splits at ":", but not at the colon of a drive ("D:/games"); a ";" belongs to its piece. Drops
/// empty pieces.
std::vector<std::string> splitPathList(std::string_view list);

/// What a bridge adds to sys.path: the lists in the environment, the adapter folder, its parent.
std::vector<std::string> adapterSearchPaths(const std::string& adapterDir);

}
