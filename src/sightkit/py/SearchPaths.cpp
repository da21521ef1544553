#include "sightkit/py/SearchPaths.h"

#include "sightkit/util/Settings.h"

#include <algorithm>
#include <iterator>

namespace grsdk {
namespace {

constexpr std::string_view kSeparators = "/\\";

bool startsWithDrive(std::string_view path)
{
    if (path.size() < 3 || path[1] != ':' || kSeparators.find(path[2]) == std::string_view::npos)
        return false;
    return (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
}

}

std::string withoutTrailingSeparators(std::string_view folder)
{
    const std::size_t last = folder.find_last_not_of(kSeparators);
    return std::string(folder.substr(0, last == std::string_view::npos ? 1 : last + 1));
}

std::vector<std::string> splitPathList(std::string_view list)
{
    std::vector<std::string> paths;
    while (!list.empty()) {
        const std::string_view path = list.substr(0, list.find(':', startsWithDrive(list) ? 2 : 0));
        if (!path.empty())
            paths.emplace_back(path);
        list.remove_prefix(std::min(path.size() + 1, list.size()));
    }
    return paths;
}

std::vector<std::string> adapterSearchPaths(const std::string& adapterDir)
{
    std::vector<std::string> paths = splitPathList(environmentText(kSitePackagesVariable));
    std::ranges::move(splitPathList(environmentText("GRSDK_PYTHONPATH")),
                      std::back_inserter(paths));
    if (adapterDir.empty())
        return paths;

    paths.push_back(adapterDir);
    const std::string folder = withoutTrailingSeparators(adapterDir);
    const std::size_t separator = folder.find_last_of(kSeparators);
    if (separator != std::string::npos && separator > 0)
        paths.push_back(folder.substr(0, separator));
    return paths;
}

}
