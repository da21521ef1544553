#include "platform/SharedLibrary.h"
#include "platform/Program.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using platform::SharedLibrary;

namespace {

const fs::path kPlugin = TEST_PLUGIN_FILE;
const fs::path kDependent = TEST_DEPENDENT_PLUGIN_FILE;
const int kInTheProgram = 0;

}

TEST(SharedLibrary, FunctionsOfALoadedLibraryStayValid)
{
    int (*twice)(int) = nullptr;
    {
        std::string error;
        const auto plugin = SharedLibrary::load(kPlugin, &error);
        ASSERT_TRUE(plugin) << error;
        EXPECT_EQ(plugin->file(), kPlugin);
        twice = plugin->function<int(int)>("platform_test_twice");
        ASSERT_NE(twice, nullptr);
        EXPECT_EQ(plugin->symbol("platform_test_thrice"), nullptr);
    }
    EXPECT_EQ(twice(21), 42);
    EXPECT_EQ(SharedLibrary::fileContaining(reinterpret_cast<const void*>(twice)),
              fs::canonical(kPlugin));
}

TEST(SharedLibrary, FileNamesAreThoseOfTheBuild)
{
    EXPECT_EQ(SharedLibrary::fileName("platform_test_plugin"), kPlugin.filename());
}

TEST(SharedLibrary, TheProgramHoldsItsOwnCodeAndData)
{
    EXPECT_EQ(SharedLibrary::fileContaining(&kInTheProgram), platform::programFile());
    EXPECT_EQ(SharedLibrary::fileContaining(reinterpret_cast<const void*>(&platform::programFile)),
              platform::programFile());
    EXPECT_EQ(SharedLibrary::fileContaining(nullptr), fs::path());
}

TEST(SharedLibrary, AFailedLoadSaysWhy)
{
    std::string error;
    const fs::path missing = kPlugin.parent_path() / "absent.so";
    EXPECT_FALSE(SharedLibrary::load(missing, &error));
    EXPECT_NE(error.find(missing.string()), std::string::npos) << error;
    EXPECT_FALSE(SharedLibrary::load(TEST_PLUGIN_FILE ".txt"));
}

TEST(SharedLibrary, SharedSymbolsServeTheLibrariesLoadedAfterThem)
{
    std::string error;
    ASSERT_TRUE(SharedLibrary::load(kPlugin, &error)) << error;
    EXPECT_FALSE(SharedLibrary::load(kDependent, &error));
    EXPECT_NE(error.find("platform_test_twice"), std::string::npos) << error;

    ASSERT_TRUE(SharedLibrary::load(kPlugin, &error, SharedLibrary::Symbols::Shared)) << error;
    const auto dependent = SharedLibrary::load(kDependent, &error);
    ASSERT_TRUE(dependent) << error;
    const auto fourTimes = dependent->function<int(int)>("platform_test_four_times");
    ASSERT_NE(fourTimes, nullptr);
    EXPECT_EQ(fourTimes(5), 20);
}
