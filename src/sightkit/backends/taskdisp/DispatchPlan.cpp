#include "sightkit/backends/DispatchPlan.h"

#include "sightkit/backends/taskdisp/NodeCollector.h"
#include "sightkit/backends/taskdisp/TaskCalls.h"
#include "sightkit/backends/taskdisp/Wave.h"

namespace grsdk::taskdisp {
namespace {

constexpr int kMaxWaves = 1000;

Json runNodes(IInferenceBackend& backend, const Json& nodes, const Json& context)
{
    NodeCollector collector(nodes);
    for (int waves = 0; waves < kMaxWaves && collector.startWave(); ++waves) {
        if (const auto wave = collector.wave(); !wave.empty())
            collector.finishWave(runWave(backend, wave, context));
    }
    return collector.takeEntries();
}

Json runFlatTasks(IInferenceBackend& backend, const Json& tasks, const Json& context)
{
    Json entries = Json::array();
    if (tasks.is_array()) {
        for (const Json& task : tasks)
            entries.push_back(runFlatTask(backend, task, context));
    }
    return entries;
}

}

std::string DispatchPlan(IInferenceBackend& backend, const std::string& planJson,
                         const std::string& contextJson)
{
    const Json plan = parseJsonOrNull(planJson);
    const Json context = parseJsonOrNull(contextJson);
    Json document{{"source", backend.Name()}};
    if (const Json& nodes = jsonMember(plan, "nodes"); isNonEmptyArray(nodes)) {
        document["recog_results"] = runNodes(backend, nodes, context);
        document["plan_executed"] = true;
    } else {
        document["recog_results"] = runFlatTasks(backend, jsonMember(plan, "tasks"), context);
    }
    return toJsonText(document);
}

}
