#include "platform/AutoStart.h"
#include "Processes.h"
#include "platform/Shortcuts.h"

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kEntry = "LumiaroAutoStartTest";

std::string execLineOf(const fs::path& entry)
{
    std::ifstream in(entry);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("Exec="))
            return line.substr(5);
    return {};
}

}

TEST(AutoStart, TheExecLineEscapesWhatTheEntryFormatReservesAndReadsBackThePath)
{
    const test::ScopedVariable config("XDG_CONFIG_HOME",
                                      (test::scratchFolder() / "config").c_str());
    const struct {
        const char* program;
        const char* exec;
    } cases[] = {
        {"/opt/Lumiaro/LumiaroLauncher", R"("/opt/Lumiaro/LumiaroLauncher")"},
        {"/home/me/100% Games/LumiaroLauncher", R"("/home/me/100%% Games/LumiaroLauncher")"},
        {"/home/me/%f/LumiaroLauncher", R"("/home/me/%%f/LumiaroLauncher")"},
        {R"(/home/"me"/$HOME/`x`/LumiaroLauncher)",
         R"("/home/\\"me\\"/\\$HOME/\\`x\\`/LumiaroLauncher")"},
        {R"(/home/a\b/LumiaroLauncher)", R"("/home/a\\\\b/LumiaroLauncher")"},
        {"/home/me/it's (mine) & <yours>;#*?~|/LumiaroLauncher",
         R"("/home/me/it's (mine) & <yours>;#*?~|/LumiaroLauncher")"},
    };
    for (const auto& [program, exec] : cases) {
        ASSERT_TRUE(platform::autostart::enable(kEntry, program)) << program;
        EXPECT_EQ(execLineOf(platform::autostart::entryFile(kEntry)), exec) << program;
        EXPECT_EQ(platform::autostart::program(kEntry), fs::path(program));
    }
    EXPECT_TRUE(platform::autostart::disable(kEntry));
    EXPECT_FALSE(platform::autostart::isEnabled(kEntry));
}
