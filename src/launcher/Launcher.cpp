/*
 * Picks the folder to start from beside the launcher, starts the program in it and turns the
 * outcome into an exit code. run() stops at the first step that fails, and the user is told of
 * each failure except a start they turned down themselves.
 */
#include "launcher/Launcher.h"

#include "launcher/VersionFolders.h"
#include "platform/Folders.h"
#include "platform/ProgramStart.h"

#include <cstdio>
#include <string_view>

namespace lumiaro::launcher {
namespace {

constexpr std::string_view kCaption = "澜屿境";
constexpr std::string_view kNoFolderMessage = "无法确定启动器所在目录。";
constexpr std::string_view kNothingToStartMessage =
    "未找到可运行的主程序版本。\n请尝试重新安装澜屿境。";
constexpr int kNothingToStart = 1;
/// The system's answer when the user turned the start down: there is nothing to tell them.
constexpr int kStartCancelled = 1223;

void tell(const std::string& message)
{
    // The text is written and flushed first, so it is already out when the box opens.
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    platform::showErrorBox(kCaption, message);
}

std::string startFailedMessage(const std::filesystem::path& program, int error)
{
    return std::string("无法启动主程序:\n") + program.string()
           + "\n\n错误码: " + std::to_string(error);
}

}

std::string chooseStartFolder(const std::filesystem::path& installRoot)
{
    std::string folder = install::newestVersionFolder(installRoot);
    // Debug is only a fallback: with 1.2 and Debug both holding the program, 1.2 is started.
    if (folder.empty() && install::holdsProgram(installRoot / install::kDebugFolderName))
        folder = install::kDebugFolderName;
    return folder;
}

int run()
{
    const std::filesystem::path root = platform::programFolder();
    if (root.empty()) {
        tell(std::string(kNoFolderMessage));
        return kNothingToStart;
    }
    const std::string folder = chooseStartFolder(root);
    if (folder.empty()) {
        tell(std::string(kNothingToStartMessage));
        return kNothingToStart;
    }
    const std::filesystem::path versionFolder = root / folder;
    const std::filesystem::path program = versionFolder / install::programFileName();
    const int error = platform::startProgramDetached(program, versionFolder);
    // A cancelled start skips the message only; 1223 is still returned as the exit code.
    if (error != 0 && error != kStartCancelled)
        tell(startFailedMessage(program, error));
    return error;
}

}
