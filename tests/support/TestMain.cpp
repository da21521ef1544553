#include "FatalSignals.h"
#include "TestFolders.h"
#include "platform/Processes.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing_support::reportFatalSignals();
    testing_support::usePrivateFolders();
    // The machine's other processes, a game or a second run of the tests among them, are not the
    // test's: it sees only those that it starts.
    platform::processes::seeOnlyOwnTree();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
