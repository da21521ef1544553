#pragma once

#include "sightkit/util/SecureBytes.h"

#include <string>
#include <unordered_map>

namespace grsdk {

/// The files of a decrypted bundle, by their relative paths with forward slashes.
using BundleFileMap = std::unordered_map<std::string, SecureBytes>;

}
