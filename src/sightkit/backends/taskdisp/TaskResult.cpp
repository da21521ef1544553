#include "sightkit/backends/taskdisp/TaskResult.h"

#include "sightkit/backends/taskdisp/PlanNode.h"
#include "sightkit/engines/OperationResults.h"

namespace grsdk::taskdisp {
namespace {

bool hasKnownName(const Json& result, std::string_view key)
{
    const std::string name = jsonGetString(result, key);
    return !name.empty() && name != kUnknownName;
}

void addTextIfAbsent(Json& object, const std::string& key, std::string text)
{
    if (!text.empty())
        object.emplace(key, std::move(text));
}

void describeCrop(Json& result, const Json& node)
{
    addTextIfAbsent(result, "roi", jsonGetString(node, "roi"));
    addTextIfAbsent(result, "class_name", jsonGetString(jsonMember(node, "params"), "class_name"));
    if (Json box = roiBoxOf(node); !box.empty())
        result.emplace("roi_box", std::move(box));
}

Json entryHead(const Json& node)
{
    return {{"crop_id", jsonMember(node, "crop_id")}, {"task_type", jsonGetString(node, "type")}};
}

}

double resultScore(const Json& result)
{
    const Json& score = jsonMember(result, "score");
    return score.is_number() ? score.get<double>() : 0;
}

bool isMarkedHit(const Json& result)
{
    const Json& hit = jsonMember(result, "hit");
    return hit.is_boolean() && hit.get<bool>();
}

bool isHitResult(const Json& result)
{
    if (jsonMember(result, "hit").is_boolean())
        return isMarkedHit(result);
    if (result.contains("error"))
        return false;
    if (!jsonGetString(result, "text").empty())
        return true;
    return resultScore(result) > 0
           && (hasKnownName(result, "name") || hasKnownName(result, "hero_name")
               || hasKnownName(result, "skill_name"));
}

Json normalizeTaskResult(Json reply, const Json& node)
{
    if (!reply.is_object())
        reply = Json::object();
    reply.emplace("hit", isHitResult(reply));
    reply.emplace("op", opOf(node));
    reply.emplace("crop_id", jsonMember(node, "crop_id"));
    describeCrop(reply, node);

    const std::string type = jsonGetString(reply, "type");
    if ((type == "hero" || type == "skill") && hasKnownName(reply, "name"))
        reply.emplace(type + "_name", jsonGetString(reply, "name"));
    return reply;
}

Json nodeEntry(const Json& node, const std::string& id, const Json& result)
{
    Json entry = entryHead(node);
    entry["node_id"] = id;
    entry.update(result);
    return entry;
}

Json skippedEntry(const Json& node, const std::string& id)
{
    return nodeEntry(node, id, {{"skipped", true}, {"hit", false}});
}

Json flatEntry(const Json& task, const Json& reply)
{
    Json entry = entryHead(task);
    if (reply.is_object())
        entry.update(reply);
    addTextIfAbsent(entry, "op", opOf(task));
    describeCrop(entry, task);
    return entry;
}

}
