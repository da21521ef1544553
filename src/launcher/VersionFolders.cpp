/*
 * Finds the newest installed version by reading folder names as dotted numbers.
 * newestVersionFolder lists the root, keeps the directories whose names parse and that hold the
 * program, and leaves the choice to newestVersion, which ranks them component by component.
 */
#include "launcher/VersionFolders.h"

#include "platform/Program.h"

#include <algorithm>

namespace lumiaro::install {

std::filesystem::path programFileName()
{
    return platform::programFileName(kProgramName);
}

std::filesystem::path launcherFileName()
{
    return platform::programFileName(kLauncherName);
}

std::optional<VersionNumber> parseVersion(std::string_view text)
{
    VersionNumber components;
    std::uint64_t value = 0;
    bool hasDigit = false;
    // hasDigit tells whether the current component has a digit yet, so a leading or doubled dot
    // fails here and a trailing one after the loop. For 1.10, the dot stores 1 and the end of the
    // text stores 10.
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + std::uint64_t(c - '0');
            hasDigit = true;
        } else if (c == '.' && hasDigit) {
            components.push_back(value);
            value = 0;
            hasDigit = false;
        } else {
            return std::nullopt;
        }
    }
    if (!hasDigit)
        return std::nullopt;
    components.push_back(value);
    return components;
}

std::strong_ordering compareVersions(const VersionNumber& a, const VersionNumber& b)
{
    const std::size_t length = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint64_t left = i < a.size() ? a[i] : 0;
        const std::uint64_t right = i < b.size() ? b[i] : 0;
        if (left != right)
            return left <=> right;
    }
    return std::strong_ordering::equal;
}

int compareVersionTexts(std::string_view a, std::string_view b)
{
    const auto left = parseVersion(a);
    const auto right = parseVersion(b);
    // The difference of the two flags gives the order: 1.0 against Debug is 1 - 0 = 1, and two
    // unparsable texts give 0.
    if (!left || !right)
        return int(bool(left)) - int(bool(right));
    const auto order = compareVersions(*left, *right);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::string newestVersion(std::span<const std::string> names)
{
    std::string best;
    VersionNumber bestNumber;
    for (const std::string& name : names) {
        const auto number = parseVersion(name);
        if (!number)
            continue;
        // The strict comparison keeps the earlier of two equals: 1.2 listed before 1.2.0 stays.
        if (best.empty() || compareVersions(*number, bestNumber) > 0) {
            best = name;
            bestNumber = *number;
        }
    }
    return best;
}

bool holdsProgram(const std::filesystem::path& folder)
{
    std::error_code error;
    // symlink_status looks at the entry itself, so a link whose target is gone still counts.
    return std::filesystem::symlink_status(folder / programFileName(), error).type()
               != std::filesystem::file_type::not_found
           && !error;
}

std::string newestVersionFolder(const std::filesystem::path& root)
{
    std::vector<std::string> candidates;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(root, error), end; !error && entry != end;
         entry.increment(error)) {
        // A separate error code lets one unreadable entry be skipped without ending the listing.
        std::error_code kindError;
        if (!entry->is_directory(kindError))
            continue;
        std::string name = entry->path().filename().string();
        if (parseVersion(name) && holdsProgram(entry->path()))
            candidates.push_back(std::move(name));
    }
    return newestVersion(candidates);
}

}
