/*
 * Checks that guarded runs its body, turns whatever it throws into one tagged log line and lets
 * the caller go on.
 */
#include "core/log/Guarded.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(Guarded, AnExceptionOfAnyKindStopsThereInOneWarningUnderItsTag)
{
    testing_support::LogCapture log;
    int ran = 0;
    guarded("GuardedTag", "first: 异常", [&] {
        ++ran;
        throw std::runtime_error("broken");
    });
    guarded("GuardedTag", "second: 异常", [&] {
        ++ran;
        // An int is no std::exception, so this needs a handler for everything.
        throw 7;
    });
    guarded("GuardedTag", "third: 异常", [&] { ++ran; });

    EXPECT_EQ(ran, 3);
    EXPECT_EQ(log.count("[GuardedTag] first: 异常"), 1);
    EXPECT_EQ(log.count("[GuardedTag] second: 异常"), 1);
    EXPECT_EQ(log.count("third: 异常"), 0) << "a body that returns logs nothing";
}
