#pragma once

#include "sightkit/backends/IInferenceBackend.h"
#include "sightkit/util/JsonText.h"

#include <optional>
#include <span>
#include <vector>

/// The back-end calls that stand behind the tasks of a plan.
namespace grsdk::taskdisp {

/// What a back-end gets for one task: the task, its crop, and the context as "image_ref".
Json buildTaskRequest(const Json& node, const Json& context);

/// One call for a node; its normalised result. A failed call gives a result with "error".
Json runTask(IInferenceBackend& backend, const Json& node, const Json& context);

/// One call for a task of the flat form, which knows no detection; its entry.
Json runFlatTask(IInferenceBackend& backend, const Json& task, const Json& context);

/// Whether nodes of one group are worth a batch call, and their op has one.
bool canBatch(std::span<const Json* const> nodes);

/// One call for all nodes; their normalised results. Empty unless every node got an answer.
std::optional<std::vector<Json>> runBatch(IInferenceBackend& backend,
                                          std::span<const Json* const> nodes, const Json& context);

}
