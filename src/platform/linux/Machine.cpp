#include "platform/Machine.h"

#include "platform/Files.h"

namespace platform {

std::string machineModel()
{
    std::string model = readFile("/sys/class/dmi/id/product_name").value_or("");
    // The file ends its one line; the name itself is left as the firmware has it.
    if (model.ends_with('\n'))
        model.pop_back();
    return model;
}

}
