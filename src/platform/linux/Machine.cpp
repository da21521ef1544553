#include "platform/Machine.h"

#include "platform/Files.h"

namespace platform {

namespace {

/// One line of the firmware's table; the text itself is left as the firmware has it.
std::string firmwareLine(const char* path)
{
    std::string line = readFile(path).value_or("");
    if (line.ends_with('\n'))
        line.pop_back();
    return line;
}

}

std::string machineModel()
{
    return firmwareLine("/sys/class/dmi/id/product_name");
}

std::string machineMaker()
{
    return firmwareLine("/sys/class/dmi/id/sys_vendor");
}

}
