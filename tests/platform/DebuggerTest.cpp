#include "platform/Debugger.h"
#include "Processes.h"

#include <sys/ptrace.h>

#include <gtest/gtest.h>

TEST(Debugger, ATracerIsSeen)
{
    // In a child of our own, so that a debugger on the test itself changes nothing.
    const int result = test::inChildProcess([] {
        const bool before = platform::debuggerAttached();
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            return 3;
        return (before ? 1 : 0) | (platform::debuggerAttached() ? 0 : 2);
    });
    EXPECT_NE(result, 3) << "the system refused to trace";
    EXPECT_EQ(result & 1, 0) << "seen without a tracer";
    EXPECT_EQ(result & 2, 0) << "not seen with a tracer";
}
