#include "platform/Registry.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/linux/Descriptor.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

namespace platform::registry {
namespace {

using Json = nlohmann::ordered_json;
using linux_impl::Descriptor;
using linux_impl::LockWait;

constexpr int kIndent = 4;

/// One JSON object of keys, each an object of text values, under the user's configuration folder.
std::filesystem::path registryFile()
{
    const auto folder = roamingAppDataFolder();
    return folder.empty() ? folder : folder / "lumiaro" / "registry.json";
}

std::filesystem::path besideRegistry(const std::filesystem::path& file, const char* suffix)
{
    return std::filesystem::path(file).concat(suffix);
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, {}, lowerAscii, lowerAscii);
}

Json::iterator findName(Json& object, std::string_view name)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (sameName(it.key(), name))
            return it;
    }
    return object.end();
}

/// An absent file is an empty registry; a damaged one is none.
std::optional<Json> load(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return error ? std::nullopt : std::optional(Json::object());
    const auto text = readFile(file);
    if (!text)
        return std::nullopt;
    Json registry = Json::parse(*text, nullptr, false);
    if (!registry.is_object())
        return std::nullopt;
    return registry;
}

/// Runs `change` on the registry under the lock that every writing process takes, and stores the
/// result when `change` answers true.
template <typename Change>
bool update(Change&& change)
{
    const auto file = registryFile();
    if (file.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    const Descriptor lock = linux_impl::lockFile(besideRegistry(file, ".lock"), LockWait::Block);
    if (!lock)
        return false;
    std::optional<Json> registry = load(file);
    if (!registry) {
        // Atomic replacement leaves no torn file, so this one was edited by hand or hit by the
        // disk. It is kept aside for a person to look at rather than overwritten.
        std::filesystem::rename(file, besideRegistry(file, ".damaged"), error);
        if (error)
            return false;
        registry = Json::object();
    }
    if (!change(*registry))
        return true;
    return replaceFileContents(file, registry->dump(kIndent) + "\n");
}

}

std::optional<std::string> read(std::string_view key, std::string_view name)
{
    std::optional<Json> registry = load(registryFile());
    if (!registry)
        return std::nullopt;
    const auto values = findName(*registry, key);
    if (values == registry->end() || !values->is_object())
        return std::nullopt;
    const auto value = findName(*values, name);
    if (value == values->end() || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

bool exists(std::string_view key)
{
    std::optional<Json> registry = load(registryFile());
    if (!registry)
        return false;
    const std::string parent = std::string(key) + "\\";
    for (auto it = registry->begin(); it != registry->end(); ++it) {
        const std::string& path = it.key();
        if (sameName(path, key)
            || (path.size() > parent.size() && sameName(path.substr(0, parent.size()), parent)))
            return true;
    }
    return false;
}

std::vector<std::string> subKeys(std::string_view key)
{
    std::vector<std::string> names;
    std::optional<Json> registry = load(registryFile());
    if (!registry)
        return names;
    const std::string parent = std::string(key) + "\\";
    for (auto it = registry->begin(); it != registry->end(); ++it) {
        const std::string& path = it.key();
        if (path.size() <= parent.size() || !sameName(path.substr(0, parent.size()), parent))
            continue;
        std::string name = path.substr(parent.size());
        name = name.substr(0, name.find('\\'));
        const bool known = std::ranges::any_of(
            names, [&name](const std::string& each) { return sameName(each, name); });
        if (!name.empty() && !known)
            names.push_back(std::move(name));
    }
    return names;
}

bool write(std::string_view key, std::string_view name, std::string_view text)
{
    return update([&](Json& registry) {
        auto values = findName(registry, key);
        if (values == registry.end())
            values = registry.emplace(std::string(key), Json::object()).first;
        else if (!values->is_object())
            *values = Json::object();
        if (auto value = findName(*values, name); value != values->end())
            *value = std::string(text);
        else
            (*values)[std::string(name)] = std::string(text);
        return true;
    });
}

bool remove(std::string_view key, std::string_view name)
{
    return update([&](Json& registry) {
        const auto values = findName(registry, key);
        if (values == registry.end() || !values->is_object())
            return false;
        const auto value = findName(*values, name);
        if (value == values->end())
            return false;
        values->erase(value);
        return true;
    });
}

}
