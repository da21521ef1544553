/*
 * Translates Windows drive paths into the drive folders of a Wine prefix and lists the drives
 * found there. Both jobs go through `driveFolder`, which returns an empty path when no prefix can
 * be worked out.
 */
#include "platform/WindowsPaths.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace platform::windows_paths {
namespace {

/// The compatibility layer's prefix: its drive folders are "dosdevices/c:" and so on.
std::filesystem::path prefixFolder()
{
    // A non-empty WINEPREFIX wins over the default folder under HOME. With neither set the result
    // is empty.
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
        return prefix;
    const char* home = std::getenv("HOME");
    return home && *home ? std::filesystem::path(home) / ".wine" : std::filesystem::path();
}

std::filesystem::path driveFolder(char letter)
{
    const auto prefix = prefixFolder();
    if (prefix.empty())
        return {};
    const char lower = char(std::tolower(static_cast<unsigned char>(letter)));
    return prefix / "dosdevices" / (std::string(1, lower) + ":");
}

}

std::filesystem::path toLocal(std::string_view path)
{
    std::string text(path);
    for (char& c : text) {
        if (c == '\\')
            c = '/';
    }
    const bool drive =
        text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
    // Paths without a drive letter only get their slashes turned: "saves\a.dat" becomes
    // "saves/a.dat".
    if (!drive)
        return text;
    std::string rest = text.substr(2);
    // Joining a path that starts with a slash would throw the drive folder away. "C:\Games\a.txt"
    // leaves "Games/a.txt" here and ends as "dosdevices/c:/Games/a.txt" under the prefix.
    while (rest.starts_with('/'))
        rest.erase(0, 1);
    const auto folder = driveFolder(text[0]);
    if (folder.empty())
        return text;
    return rest.empty() ? folder : folder / rest;
}

std::vector<Drive> drives()
{
    std::vector<Drive> found;
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        std::error_code error;
        const auto folder = driveFolder(letter);
        // The `error` overload makes an unreadable entry count as no drive and does not throw.
        if (!folder.empty() && std::filesystem::is_directory(folder, error))
            found.push_back({letter, folder});
    }
    return found;
}

}
