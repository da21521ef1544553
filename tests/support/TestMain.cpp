#include "FatalSignals.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing_support::reportFatalSignals();
    testing_support::usePrivateFolders();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
