#include "sdk/services/ServiceSettings.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "sdk/services/AppFolders.h"

#include <nlohmann/json.hpp>

#include <mutex>

namespace lumiaro {
namespace {

using Json = nlohmann::json;

constexpr char kSeparator = '/';
constexpr std::size_t kMegabyte = 1024 * 1024;
/// The file names a few hosts, ids and keys; anything this long is no settings file.
constexpr std::size_t kLargestSettingsFile = kMegabyte;
/// Hosts and kits sit two or three groups down; far deeper nesting is no settings file.
constexpr int kDeepestGroup = 32;

std::mutex currentMutex;
std::shared_ptr<const ServiceSettings> currentSettings;

std::string listOf(std::span<const std::filesystem::path> places)
{
    std::string list;
    for (const auto& place : places)
        list += (list.empty() ? "" : ", ") + place.string();
    return list.empty() ? "nowhere, since no folder is known" : list;
}

std::string notFound(std::span<const std::filesystem::path> places)
{
    return std::string(ServiceSettings::kFileName)
           + " was not found, so the program knows no server, client id or key. Looked for it in: "
           + listOf(places) + ".";
}

std::string unreadable(const std::filesystem::path& file, const std::string& why)
{
    return std::string(ServiceSettings::kFileName) + " at " + file.string()
           + " cannot be used, so the program knows no server, client id or key: " + why + ".";
}

/// The values below `node`, each under its path of names. False, with nothing more added, where a
/// group lies deeper than `depthLeft`.
bool flatten(const Json& node, const std::string& path, int depthLeft,
             std::map<std::string, std::string, std::less<>>& values)
{
    if (node.is_object()) {
        if (depthLeft == 0)
            return false;
        for (const auto& [name, child] : node.items()) {
            if (!flatten(child, path.empty() ? name : path + kSeparator + name, depthLeft - 1,
                         values))
                return false;
        }
    } else if (node.is_string()) {
        values.emplace(path, node.get<std::string>());
    } else if (node.is_number() || node.is_boolean()) {
        values.emplace(path, node.dump());
    }
    return true;
}

std::string megabytes(std::size_t bytes)
{
    return std::to_string(bytes / kMegabyte) + " MB";
}

/// Why a read gave no text, as the end of a sentence; empty when it gave one.
std::string whyUnread(const platform::SmallFile& read, std::size_t limit)
{
    switch (read.problem) {
    case platform::SmallFileProblem::None:
        return {};
    case platform::SmallFileProblem::Unreadable:
        return "it cannot be read";
    case platform::SmallFileProblem::NotAFile:
        return "it is no regular file";
    case platform::SmallFileProblem::TooLarge:
        return "it is larger than " + megabytes(limit);
    }
    return "it cannot be read";
}

}

std::shared_ptr<const ServiceSettings> ServiceSettings::current()
{
    const std::lock_guard lock(currentMutex);
    if (!currentSettings)
        currentSettings = readFirst(searchPlaces());
    return currentSettings;
}

void ServiceSettings::reload()
{
    auto settings = readFirst(searchPlaces());
    const std::lock_guard lock(currentMutex);
    currentSettings = std::move(settings);
}

std::vector<std::filesystem::path> ServiceSettings::searchPlaces()
{
    std::vector<std::filesystem::path> places;
    for (const auto& folder : {appConfigFolder(), platform::programFolder()}) {
        if (!folder.empty())
            places.push_back(folder / kFileName);
    }
    return places;
}

std::shared_ptr<const ServiceSettings>
ServiceSettings::readFirst(std::span<const std::filesystem::path> places)
{
    std::shared_ptr<ServiceSettings> settings(new ServiceSettings);
    const auto found = std::ranges::find_if(places, [](const std::filesystem::path& place) {
        std::error_code error;
        return std::filesystem::exists(place, error);
    });
    if (found == places.end()) {
        settings->m_problem = notFound(places);
        return settings;
    }
    const platform::SmallFile read = platform::readSmallFile(*found, kLargestSettingsFile);
    if (const std::string why = whyUnread(read, kLargestSettingsFile); !why.empty()) {
        settings->m_problem = unreadable(*found, why);
        return settings;
    }
    Json root;
    try {
        root = Json::parse(read.contents);
    } catch (const Json::parse_error& error) {
        settings->m_problem =
            unreadable(*found, "it is not valid JSON (byte " + std::to_string(error.byte) + ")");
        return settings;
    }
    if (!root.is_object()) {
        settings->m_problem = unreadable(*found, "it holds no JSON object");
        return settings;
    }
    if (!flatten(root, "", kDeepestGroup, settings->m_values)) {
        settings->m_values.clear();
        settings->m_problem = unreadable(*found, "it nests groups more than "
                                                     + std::to_string(kDeepestGroup) + " deep");
        return settings;
    }
    settings->m_source = *found;
    return settings;
}

std::string ServiceSettings::text(std::string_view path) const
{
    const auto found = m_values.find(path);
    return found == m_values.end() ? std::string() : found->second;
}

std::filesystem::path ServiceSettings::file(std::string_view path) const
{
    const std::filesystem::path named = text(path);
    if (named.empty() || named.is_absolute())
        return named;
    return m_source.parent_path() / named;
}

ServiceSettings::FileText ServiceSettings::fileText(std::string_view path, std::size_t limit) const
{
    const std::filesystem::path named = file(path);
    if (named.empty())
        return {};
    platform::SmallFile read = platform::readSmallFile(named, limit);
    if (const std::string why = whyUnread(read, limit); !why.empty())
        return {.problem = std::string(path) + " names " + named.string() + ", but " + why};
    return {.text = std::move(read.contents)};
}

std::string ServiceSettings::whatIsMissing(std::initializer_list<std::string_view> needed) const
{
    if (!m_problem.empty())
        return m_problem;
    std::string missing;
    for (const std::string_view path : needed) {
        if (text(path).empty())
            missing.append(missing.empty() ? "" : ", ").append(path);
    }
    if (missing.empty())
        return missing;
    return std::string(kFileName) + " at " + m_source.string() + " has no " + missing + ".";
}

}
