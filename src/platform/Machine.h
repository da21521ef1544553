#pragma once

#include <string>

namespace platform {

/// The maker's name for this computer, untrimmed; empty when the firmware gives none.
std::string machineModel();

/// The name of the computer's maker, untrimmed; empty when the firmware gives none.
std::string machineMaker();

}
