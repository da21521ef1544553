#include "settings/pages/AutoStartUtils.h"

#include "core/log/Log.h"
#include "launcher/VersionFolders.h"
#include "platform/AutoStart.h"
#include "platform/Folders.h"

#include <QDir>

#include <system_error>

namespace AutoStartUtils {
namespace {

constexpr char kTag[] = "AutoStartUtils";
constexpr std::string_view kEntryName = lumiaro::install::kProgramName;

}

QString launcherPath()
{
    return launcherFor(platform::programFolder());
}

QString launcherFor(const std::filesystem::path& folder)
{
    if (folder.empty())
        return {};
    const std::filesystem::path name = lumiaro::install::launcherFileName();
    // Installed: the launcher in the install root, above the version folders. A development
    // build keeps the launcher beside the program.
    for (const std::filesystem::path& candidate : {folder.parent_path() / name, folder / name}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return QString::fromStdString(candidate.string());
    }
    return {};
}

bool setEnabled(bool enabled)
{
    if (!enabled) {
        const bool removed = platform::autostart::disable(kEntryName);
        if (removed)
            writeLog(LogInfo, kTag, "注册表自启动已移除");
        else
            writeLog(LogWarning, kTag, "autostart entry could not be removed");
        return removed;
    }
    return enableFor(launcherPath());
}

bool enableFor(const QString& launcher)
{
    if (launcher.isEmpty()) {
        writeLog(LogWarning, kTag, "no launcher beside the installation, autostart not written");
        return false;
    }
    if (!platform::autostart::enable(kEntryName, launcher.toStdString())) {
        writeLog(LogWarning, kTag, "autostart entry could not be written: %s",
                 qUtf8Printable(launcher));
        return false;
    }
    writeLog(LogInfo, kTag, "注册表自启动已写入: %s",
             qUtf8Printable(QDir::toNativeSeparators(launcher)));
    return true;
}

bool isEnabled()
{
    return platform::autostart::isEnabled(kEntryName);
}

}
