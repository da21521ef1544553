#include "platform/AutoStart.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Shortcuts.h"

#include <string>
#include <system_error>

namespace platform::autostart {
namespace {

/// A desktop entry's quoted argument. Inside the quotes '"', '`', '$' and '\\' take a backslash;
/// the value is a string, so each backslash is written twice; and '%' starts a field code
/// anywhere on the line, so a literal one is doubled.
std::string quotedExecArgument(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '%') {
            quoted += "%%";
            continue;
        }
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += "\\\\";
        quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return quoted + '"';
}

/// Line breaks would end the value.
bool fitsOneLine(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos;
}

}

std::filesystem::path entryFile(std::string_view name)
{
    const std::filesystem::path config = roamingAppDataFolder();
    if (config.empty())
        return {};
    return config / "autostart" / (std::string(name) + ".desktop");
}

bool enable(std::string_view name, const std::filesystem::path& program)
{
    const std::filesystem::path file = entryFile(name);
    const std::string command = program.string();
    if (file.empty() || command.empty() || !fitsOneLine(command) || !fitsOneLine(std::string(name)))
        return false;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        return false;
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name="
                              + std::string(name)
                              + "\n"
                                "Exec="
                              + quotedExecArgument(command)
                              + "\n"
                                "Terminal=false\n"
                                "X-GNOME-Autostart-enabled=true\n";
    return replaceFileContents(file, entry);
}

bool disable(std::string_view name)
{
    const std::filesystem::path file = entryFile(name);
    if (file.empty())
        return true;
    std::error_code error;
    std::filesystem::remove(file, error);
    return !error && !std::filesystem::exists(file, error);
}

bool isEnabled(std::string_view name)
{
    const std::filesystem::path file = entryFile(name);
    std::error_code error;
    return !file.empty() && std::filesystem::is_regular_file(file, error);
}

std::filesystem::path program(std::string_view name)
{
    return isEnabled(name) ? shortcuts::target(entryFile(name)) : std::filesystem::path();
}

}
