/*
 * Counts heap allocations around several log calls, then allocates on purpose to prove the counter
 * works.
 */
#include "CountingNew.h"
#include "core/log/Log.h"
#include "core/log/LogSetup.h"

#include <gtest/gtest.h>

#include <string>

TEST(WriteLogCost, ALineCostsNoHeapAllocation)
{
    initTrovikLogger();
    writeLog(LogInfo, "Warm", "the first line of a thread sets up its buffer");
    const std::string longText(9000, 'x');
    countingNew = {true, 0};
    writeLog(LogInfo, "Main", "%s %d %lld %.3f %p", "text", 1, 2LL, 3.0, &countingNew);
    // This text is longer than a log line may be, so cutting must not allocate either.
    writeLog(LogWarning, "Cut", "%s", longText.c_str());
    writeLog(LogError, nullptr, "no tag");
    // Counting stops before the assertion, which may allocate.
    countingNew.active = false;
    EXPECT_EQ(countingNew.count, 0u);

    countingNew = {true, 0};
    const std::string allocated(100, 'y');
    countingNew.active = false;
    EXPECT_GT(countingNew.count, 0u) << "the counter does not see allocations";
}
