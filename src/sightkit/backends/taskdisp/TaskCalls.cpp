#include "sightkit/backends/taskdisp/TaskCalls.h"

#include "sightkit/backends/taskdisp/PlanNode.h"
#include "sightkit/backends/taskdisp/TaskResult.h"

namespace grsdk::taskdisp {
namespace {

using Operation = bool (IInferenceBackend::*)(const std::string&, std::string*, std::string*);

Operation recognitionFor(const std::string& op)
{
    if (op == kRecogHero)
        return &IInferenceBackend::RecogHero;
    return op == kRecogSkill ? &IInferenceBackend::RecogSkill : &IInferenceBackend::RecogText;
}

Operation batchFor(const std::string& op)
{
    if (op == kRecogHero)
        return &IInferenceBackend::RecogHeroBatch;
    if (op == kRecogSkill)
        return &IInferenceBackend::RecogSkillBatch;
    return op == kRecogText ? &IInferenceBackend::RecogTextBatch : nullptr;
}

Json call(IInferenceBackend& backend, Operation operation, const Json& request)
{
    std::string reply;
    std::string error;
    if (!(backend.*operation)(toJsonText(request), &reply, &error))
        return {{"error", error}};
    return parseJsonOrNull(reply);
}

}

Json buildTaskRequest(const Json& node, const Json& context)
{
    Json request = Json::object();
    request["crop_id"] = jsonMember(node, "crop_id");
    request["roi"] = jsonGetString(node, "roi");
    request["roi_box"] = roiBoxOf(node);
    request["image_ref"] = context;
    request["task"] = node;
    if (context.contains("game_id"))
        request["game_id"] = context["game_id"];
    return request;
}

Json runTask(IInferenceBackend& backend, const Json& node, const Json& context)
{
    const std::string op = opOf(node);
    const Operation operation = op == kYoloDetect ? &IInferenceBackend::Detect : recognitionFor(op);
    return normalizeTaskResult(call(backend, operation, buildTaskRequest(node, context)), node);
}

Json runFlatTask(IInferenceBackend& backend, const Json& task, const Json& context)
{
    const Operation operation = recognitionFor(opOf(task));
    return flatEntry(task, call(backend, operation, buildTaskRequest(task, context)));
}

bool canBatch(std::span<const Json* const> nodes)
{
    return nodes.size() >= 2 && batchFor(opOf(*nodes.front()));
}

std::optional<std::vector<Json>> runBatch(IInferenceBackend& backend,
                                          std::span<const Json* const> nodes, const Json& context)
{
    Json batch;
    for (const Json* node : nodes)
        batch["crops"].push_back(buildTaskRequest(*node, context));
    const Json reply = call(backend, batchFor(opOf(*nodes.front())), batch);
    const Json& replies = jsonMember(reply, "results");
    if (!replies.is_array() || replies.size() != nodes.size())
        return std::nullopt;

    std::vector<Json> results;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        results.push_back(normalizeTaskResult(replies[i], *nodes[i]));
    return results;
}

}
