#include "sightkit/backends/taskdisp/PlanNode.h"

#include "sightkit/backends/taskdisp/TaskResult.h"
#include "sightkit/util/Settings.h"

#include <algorithm>

namespace grsdk::taskdisp {
namespace {

std::string paramOr(const Json& node, std::string_view key, const char* defaultValue)
{
    return firstNonEmpty({jsonGetString(jsonMember(node, "params"), key), defaultValue});
}

std::string taskDomain(const Json& node, const std::string& op)
{
    return paramOr(node, "domain", op == kRecogSkill ? "skill" : "hero");
}

std::string textMode(const Json& node)
{
    return paramOr(node, "mode", "det_rec");
}

bool meetsCondition(const Json& result, const std::string& condition)
{
    constexpr std::string_view scoreBelow = "score_lt:";
    if (condition == "empty")
        return !isMarkedHit(result);
    if (condition == "non_empty")
        return isMarkedHit(result);
    if (!condition.starts_with(scoreBelow))
        return true;
    return resultScore(result)
           < parseLeadingDouble(condition.substr(scoreBelow.size())).value_or(0);
}

}

std::string opOf(const Json& node)
{
    return jsonGetString(node, "op", kRecogText);
}

Json roiBoxOf(const Json& node)
{
    const Json& box = jsonMember(jsonMember(node, "params"), "roi");
    return box.is_array() ? box : Json::array();
}

std::string groupKeyOf(const Json& node, const std::string& gameId)
{
    const std::string op = opOf(node);
    if (op == kRecogHero || op == kRecogSkill)
        return op + '|' + taskDomain(node, op) + '|' + gameId;
    if (op == kRecogText)
        return op + '|' + textMode(node) + '|' + gameId;
    return "solo";
}

std::string raceGroupOf(const Json& node)
{
    const std::string mode = jsonGetString(node, "mode");
    const std::size_t colon = mode.find(':');
    return mode.starts_with("race") && colon != std::string::npos ? mode.substr(colon + 1) : "";
}

bool dependsSatisfied(const NodeIds& done, const Json& node)
{
    const Json& ids = jsonMember(node, "depends_on");
    return !ids.is_array() || std::all_of(ids.begin(), ids.end(), [&](const Json& id) {
        return !id.is_string() || done.contains(id.get_ref<const std::string&>());
    });
}

bool evalRunIf(const Json& runIf, const ResultsById& results, const NodeIds& skipped)
{
    const std::string id = jsonGetString(runIf, "node");
    if (id.empty())
        return true;
    const auto result = results.find(id);
    return !skipped.contains(id) && result != results.end()
           && meetsCondition(result->second, jsonGetString(runIf, "result", "always"));
}

}
