#pragma once

#include "sightkit/bundle/BundleFileMap.h"
#include "sightkit/py/PyObjects.h"

#include <string>

/// Hands the code in a bundle to Python. Both functions need the interpreter lock.
namespace grsdk {

/// A dict from path to bytes of every file but the models. Null with a Python error pending.
PyRef codeFilesOf(const BundleFileMap& bundle);

/// Makes the modules of the common bundle importable, first running the bundle's own in-memory
/// finder when the process has none yet.
bool installCommonBundle(const BundleFileMap& common, std::string* error);

}
