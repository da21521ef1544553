#include "platform/OnDemandLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace fs = std::filesystem;
using platform::LibraryFunction;
using platform::OnDemandLibrary;
using platform::SharedLibrary;

namespace {

const fs::path kPlugin = TEST_PLUGIN_FILE;

struct Arithmetic {
    int (*twice)(int) = nullptr;
    int (*thrice)(int) = nullptr;
    int (*halve)(int) = nullptr;
};

/// Counts what the loader asks of the test plug-in, for each `Library` apart.
template <typename Library>
struct Counts {
    static std::optional<SharedLibrary> openPlugin(std::string& failure)
    {
        ++opened;
        return SharedLibrary::load(kPlugin, &failure);
    }

    static inline std::atomic<int> opened = 0;
    static inline std::atomic<int> told = 0;
};

struct Complete : Counts<Complete> {
    using Functions = Arithmetic;
    static std::optional<SharedLibrary> open(std::string& failure) { return openPlugin(failure); }
    static constexpr std::tuple functions{
        LibraryFunction{"platform_test_twice", &Arithmetic::twice}};
    static void loaded(const OnDemandLibrary<Complete>&) { ++told; }
};

struct Incomplete : Counts<Incomplete> {
    using Functions = Arithmetic;
    static std::optional<SharedLibrary> open(std::string& failure) { return openPlugin(failure); }
    static constexpr std::tuple functions{
        LibraryFunction{"platform_test_twice", &Arithmetic::twice},
        LibraryFunction{"platform_test_thrice", &Arithmetic::thrice},
        LibraryFunction{"platform_test_halve", &Arithmetic::halve},
    };
    static inline const Arithmetic* toldFunctions = nullptr;
    static void loaded(const OnDemandLibrary<Incomplete>& library)
    {
        ++told;
        toldFunctions = library.functions();
    }
};

struct Unloadable {
    using Functions = Arithmetic;
    static std::optional<SharedLibrary> open(std::string& failure)
    {
        failure = "nowhere to be found";
        return std::nullopt;
    }
    static constexpr std::tuple functions{
        LibraryFunction{"platform_test_twice", &Arithmetic::twice}};
    static void loaded(const OnDemandLibrary<Unloadable>&) {}
};

}

TEST(OnDemandLibrary, LoadsOnceForAllThreadsAndKeepsItsFunctions)
{
    std::array<const Arithmetic*, 4> seen{};
    {
        std::array<std::jthread, seen.size()> threads;
        for (std::size_t i = 0; i < threads.size(); ++i)
            threads[i] = std::jthread(
                [&seen, i] { seen[i] = OnDemandLibrary<Complete>::once().functions(); });
    }
    const OnDemandLibrary<Complete>& library = OnDemandLibrary<Complete>::once();
    ASSERT_NE(library.functions(), nullptr) << library.failure();
    for (const Arithmetic* functions : seen)
        EXPECT_EQ(functions, library.functions());
    EXPECT_EQ(Complete::opened, 1);
    EXPECT_EQ(Complete::told, 1);
    EXPECT_EQ(library.functions()->twice(21), 42);
    EXPECT_TRUE(library.failure().empty());
    EXPECT_EQ(library.file(), kPlugin);
}

TEST(OnDemandLibrary, AMissingFunctionLeavesNoFunctionsAndTheFailureNamesTheFirstMissing)
{
    const OnDemandLibrary<Incomplete>& library = OnDemandLibrary<Incomplete>::once();
    EXPECT_EQ(library.functions(), nullptr);
    EXPECT_EQ(library.failure(), kPlugin.string() + " has no platform_test_thrice");
    EXPECT_EQ(library.file(), kPlugin);
    EXPECT_EQ(Incomplete::told, 1);
    EXPECT_EQ(Incomplete::toldFunctions, nullptr);
    EXPECT_EQ(&OnDemandLibrary<Incomplete>::once(), &library);
    EXPECT_EQ(Incomplete::opened, 1);
}

TEST(OnDemandLibrary, ALibraryThatCannotBeLoadedTellsWhy)
{
    const OnDemandLibrary<Unloadable>& library = OnDemandLibrary<Unloadable>::once();
    EXPECT_EQ(library.functions(), nullptr);
    EXPECT_EQ(library.failure(), "nowhere to be found");
    EXPECT_TRUE(library.file().empty());
}
