#pragma once

#include "sightkit/util/JsonText.h"
#include "sightkit/util/StageTimer.h"

#include <string>

/// The JSON that the pipeline derives between its stages.
namespace grsdk {

/// The request's "passthrough_data", with the remote targets of its own "config"."rpc" or, where
/// that is silent, of the runtime's defaults.
Json passthroughWithTargets(const Json& request, const std::string& rpcDefaults);

/// A flat plan of the "followup_tasks" that assemble asked for; empty when it asked for none.
std::string followupPlanFrom(const std::string& assembleResult);

/// Both rounds' "recog_results" in one list, with the members that identify the task.
std::string mergeRecogResults(const std::string& first, const std::string& second);

/// Moves the adapter's own "_stage_timings" out of its output and into `timings`.
std::string takeAdapterTimings(const std::string& output, StageTimings& timings);

/// Adds "usage". A result that is not an object is wrapped as {"result": text}.
std::string attachUsage(const std::string& result, const std::string& taskId,
                        const StageTimings& timings);

/// The request with its image payloads replaced by their lengths.
std::string redactImagesForLog(const std::string& request);

}
