#pragma once

#include "sightkit/backends/IInferenceBackend.h"
#include "sightkit/util/JsonText.h"

#include <span>
#include <vector>

namespace grsdk::taskdisp {

/// Runs independent nodes together, as batches where the back-end takes them, and answers their
/// normalised results in the order of `nodes`. An exception from the back-end is passed on once
/// every call has ended.
std::vector<Json> runWave(IInferenceBackend& backend, std::span<const Json* const> nodes,
                          const Json& context);

}
