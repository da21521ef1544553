#pragma once

#include "sightkit/backends/IInferenceBackend.h"

#include <memory>
#include <string>

namespace grsdk {

/// The back-end of a side, not yet initialised, and traced when a trace file is set. Never null:
/// an unknown side gets the stub.
std::unique_ptr<IInferenceBackend> makeInferenceBackend(const std::string& side);

}
