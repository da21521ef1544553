#include "platform/Files.h"
#include "Processes.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

fs::perms permissionsOf(const fs::path& file)
{
    return fs::status(file).permissions();
}

}

TEST(Files, ContentsRoundTripByteForByte)
{
    const fs::path file = test::scratchFolder() / "data";
    const std::string cases[] = {"", std::string("a\0b\r\n\xff", 6), std::string(300'000, 'x')};
    for (const std::string& contents : cases) {
        ASSERT_TRUE(platform::replaceFileContents(file, contents));
        EXPECT_EQ(platform::readFile(file), contents);
    }
}

TEST(Files, WhatCannotBeReadGivesNothing)
{
    const fs::path folder = test::scratchFolder();
    EXPECT_EQ(platform::readFile(folder / "absent"), std::nullopt);
    EXPECT_EQ(platform::readFile(folder), std::nullopt);
}

TEST(Files, ASmallFileIsReadWithinItsLimitAndNothingElseIsWaitedOn)
{
    using enum platform::SmallFileProblem;
    constexpr std::size_t kLimit = 100'000;
    const fs::path folder = test::scratchFolder();
    const std::string fits(kLimit, 'f');
    ASSERT_TRUE(platform::replaceFileContents(folder / "fits", fits));
    ASSERT_TRUE(platform::replaceFileContents(folder / "long", fits + "g"));
    ASSERT_TRUE(platform::replaceFileContents(folder / "empty", ""));
    // A pipe with no writer: opened as a file is, it would wait for one for ever.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);

    const struct {
        fs::path file;
        platform::SmallFileProblem problem;
        std::string contents;
    } cases[] = {
        {folder / "fits", None, fits},       {folder / "empty", None, ""},
        {folder / "long", TooLarge, ""},     {folder / "pipe", NotAFile, ""},
        {"/dev/zero", NotAFile, ""},         {folder, NotAFile, ""},
        {folder / "absent", Unreadable, ""},
    };
    for (const auto& [file, problem, contents] : cases) {
        const platform::SmallFile read = platform::readSmallFile(file, kLimit);
        EXPECT_EQ(read.problem, problem) << file;
        EXPECT_EQ(read.contents, contents) << file;
    }
}

TEST(Files, AReplacedFileKeepsItsPermissionsAndItsLink)
{
    const fs::path folder = test::scratchFolder();
    const fs::path file = folder / "settings";
    ASSERT_TRUE(platform::replaceFileContents(file, "old"));
    const fs::perms ownerReadWrite = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(file, ownerReadWrite | fs::perms::group_read);
    ASSERT_TRUE(platform::replaceFileContents(file, "new"));
    EXPECT_EQ(permissionsOf(file), ownerReadWrite | fs::perms::group_read);

    const fs::path link = folder / "link";
    fs::create_symlink("settings", link);
    ASSERT_TRUE(platform::replaceFileContents(link, "through the link"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(platform::readFile(file), "through the link");

    const mode_t mask = ::umask(0);
    ::umask(mask);
    const fs::path fresh = folder / "fresh";
    ASSERT_TRUE(platform::replaceFileContents(fresh, "x"));
    EXPECT_EQ(permissionsOf(fresh), static_cast<fs::perms>(0666 & ~mask));
}

TEST(Files, AFailedReplacementLeavesTheOldContentsAndNoLitter)
{
    const fs::path folder = test::scratchFolder();
    fs::create_directory(folder / "a folder");
    ASSERT_TRUE(platform::replaceFileContents(folder / "kept", "kept"));

    EXPECT_FALSE(platform::replaceFileContents(folder / "a folder", "x"));
    EXPECT_FALSE(platform::replaceFileContents(folder / "no such folder" / "file", "x"));
    EXPECT_TRUE(fs::is_directory(folder / "a folder"));
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"a folder", "kept"}));
    EXPECT_EQ(platform::readFile(folder / "kept"), "kept");
}

TEST(Files, AReaderInAnotherProcessNeverSeesAPartlyWrittenFile)
{
    constexpr int kReplacements = 150;
    constexpr std::size_t kSize = 1 << 20;
    const std::string first(kSize, 'a');
    const std::string second(kSize, 'b');
    const fs::path file = test::scratchFolder() / "big";
    ASSERT_TRUE(platform::replaceFileContents(file, first));

    test::Child writer([&] {
        for (int i = 0; i < kReplacements; ++i) {
            if (!platform::replaceFileContents(file, i % 2 ? first : second))
                return 1;
        }
        return 0;
    });
    int reads = 0;
    int torn = 0;
    while (writer.running()) {
        const auto contents = platform::readFile(file);
        ++reads;
        torn += contents != first && contents != second;
    }
    EXPECT_EQ(writer.wait(), 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(namesIn(file.parent_path()), std::vector<std::string>{"big"});
}
