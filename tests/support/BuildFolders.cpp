/*
 * Returns the two folder paths fixed by macros at compile time.
 */
#include "BuildFolders.h"

namespace test {

std::filesystem::path sourceFolder()
{
    return LUMIARO_SOURCE_DIR;
}

std::filesystem::path buildFolder()
{
    return LUMIARO_BINARY_DIR;
}

}
