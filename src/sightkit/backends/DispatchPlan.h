#pragma once

#include "sightkit/backends/IInferenceBackend.h"

#include <string>

namespace grsdk::taskdisp {

/// The task dispatcher's entry, beside the interface whose default `RunTasks` runs on it; its
/// waves and calls are in taskdisp/.
///
/// Runs a task plan on `backend` and answers the result document. A plan with "nodes" runs in
/// concurrent waves, one with "tasks" in order on this thread. Failed calls are reported in their
/// entries; only an exception from the back-end ends the plan.
std::string DispatchPlan(IInferenceBackend& backend, const std::string& planJson,
                         const std::string& contextJson);

}
