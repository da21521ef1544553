#include "platform/EnvironmentText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

std::optional<std::string> knownVariable(std::string_view name)
{
    static const std::map<std::string, std::string, std::less<>> values{
        {"ProgramFiles", R"(C:\Program Files)"},
        {"EMPTY", ""},
        {"LOOP", "%ProgramFiles%"},
        {"名字", "值"},
    };
    const auto found = values.find(name);
    if (found == values.end())
        return std::nullopt;
    return found->second;
}

}

TEST(EnvironmentText, ReplacesEachKnownNameAndKeepsTheRestAsWritten)
{
    struct Case {
        std::string_view text;
        std::string_view expanded;
    };
    const Case cases[] = {
        {"", ""},
        {"no variables", "no variables"},
        {R"(%ProgramFiles%\Game\game.exe)", R"(C:\Program Files\Game\game.exe)"},
        {"%ProgramFiles%|%ProgramFiles%", R"(C:\Program Files|C:\Program Files)"},
        {"a%EMPTY%b", "ab"},
        // Unknown names stay, and the scan goes on after their closing '%'.
        {"%UNKNOWN%", "%UNKNOWN%"},
        {"%UNKNOWN%ProgramFiles%", "%UNKNOWN%ProgramFiles%"},
        {"%UNKNOWN%%ProgramFiles%", R"(%UNKNOWN%C:\Program Files)"},
        // A doubled '%' holds no name; its second half may open one.
        {"100%%", "100%%"},
        {"%%ProgramFiles%", R"(%C:\Program Files)"},
        {"50% off", "50% off"},
        {"%ProgramFiles", "%ProgramFiles"},
        // A value is not expanded again.
        {"%LOOP%", "%ProgramFiles%"},
        {"%名字%/x", "值/x"},
        {"%program files%", "%program files%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::expandVariables(c.text, knownVariable), c.expanded) << c.text;
}

TEST(EnvironmentText, ReadsTheProcessEnvironment)
{
    const char* path = std::getenv("PATH");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(platform::expandEnvironmentVariables("%PATH%|%LUMIARO_NEVER_SET_VARIABLE%"),
              std::string(path) + "|%LUMIARO_NEVER_SET_VARIABLE%");
}
