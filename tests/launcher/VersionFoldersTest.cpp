/*
 * Table-driven checks of how version texts are parsed and ordered, and of how the newest one is
 * picked from a list of names or from the folders on disk. The first three tests work on plain
 * strings; the last builds a small install tree under the private test root and queries it. The
 * order is numeric, so 1.10 ranks above 1.9.
 */
#include "launcher/VersionFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/TestFolders.h"

using namespace lumiaro::install;
using Names = std::vector<std::string>;

TEST(VersionText, DigitsJoinedBySingleDotsAndNothingElse)
{
    const struct {
        const char* text;
        // Empty when the text is refused as a whole: one empty part, letter or space is enough,
        // and the valid start of "1.2a" is not kept. The longest number here is 2^64 - 1, the most
        // a 64-bit part can hold.
        std::optional<VersionNumber> number;
    } cases[] = {
        {"0.1.8.513", VersionNumber{0, 1, 8, 513}},
        {"7", VersionNumber{7}},
        {"18446744073709551615", VersionNumber{18446744073709551615u}},
        {"", std::nullopt},
        {"1..2", std::nullopt},
        {".1", std::nullopt},
        {"1.", std::nullopt},
        {"1.2a", std::nullopt},
        {"v1.2", std::nullopt},
        {"1.2-beta", std::nullopt},
        {"1 .2", std::nullopt},
        {"Debug", std::nullopt},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(parseVersion(text), number) << text;
}

TEST(VersionText, ComparesByNumberPaddingWithZeros)
{
    const struct {
        const char* a;
        const char* b;
        // A text that does not parse ranks below even "0".
        int order;
    } cases[] = {
        {"0.1.10", "0.1.9", 1},
        {"1.2", "1.2.0", 0},
        {"2", "1.99.99", 1},
        {"1.9", "1.10", -1},
        {"0.1.9.600", "0.1.8.513", 1},
        {"010", "10", 0},
        {"1.2", "1.2.0.1", -1},
        {"bad", "0", -1},
        {"0", "bad", 1},
    };
    for (const auto& [a, b, order] : cases)
        EXPECT_EQ(compareVersionTexts(a, b), order) << a << " vs " << b;
}

TEST(VersionFolder, NewestWinsByNumberNotByText)
{
    const struct {
        Names folders;
        // Between equal versions the first listed wins, in its own spelling.
        std::string newest;
    } cases[] = {
        {{"1.9", "1.10"}, "1.10"},
        {{"2", "1.99.99"}, "2"},
        {{"v3", "1..2", "0.1"}, "0.1"},
        {{"1.2", "1.2.0"}, "1.2"},
        {{"1.2.0", "1.2"}, "1.2.0"},
        {{"Debug", "temp"}, ""},
        {{}, ""},
    };
    for (const auto& [folders, newest] : cases)
        EXPECT_EQ(newestVersion(folders), newest);
}

TEST(VersionFolder, CountsOnlyFoldersThatHoldTheProgram)
{
    const auto root = testing_support::privateRoot() / "install";
    const auto make = [&](const std::string& folder, bool withProgram) {
        std::filesystem::create_directories(root / folder);
        if (withProgram)
            std::ofstream(root / folder / programFileName()) << "program";
    };
    make("0.99", true);
    make("1.9", true);
    make("1.10", true);
    make("2.0.1", false);
    make("3.0", false);
    std::filesystem::create_directories(root / "4.0" / programFileName()); // any kind of entry
    std::ofstream(root / "5.0") << "a file, not a folder";
    EXPECT_EQ(newestVersionFolder(root), "4.0");
    // Without 4.0 the answer is 1.10: 5.0 is a file, and 3.0 and 2.0.1 lack the program.
    std::filesystem::remove_all(root / "4.0");
    EXPECT_EQ(newestVersionFolder(root), "1.10");
    EXPECT_EQ(newestVersionFolder(root / "missing"), "");
}
