#include "sightkit/pipeline/StageTexts.h"

namespace grsdk {
namespace {

constexpr std::size_t kMaxLoggedPayload = 64;

}

Json passthroughWithTargets(const Json& request, const std::string& rpcDefaults)
{
    const Json settings =
        mergeNonNull(jsonMember(jsonMember(request, "config"), "rpc"), rpcDefaults);
    const Json& given = jsonMember(request, "passthrough_data");
    Json passthrough = given.is_object() ? given : Json::object();
    for (const char* key : {"detect_target", "ocr_target", "vecsvc_target", "timeout_ms"})
        setUnlessEmpty(passthrough, std::string("__") + key + "__", jsonGetString(settings, key));
    return passthrough;
}

std::string followupPlanFrom(const std::string& assembleResult)
{
    const Json result = parseJsonOrNull(assembleResult);
    const Json& tasks = jsonMember(result, "followup_tasks");
    return isNonEmptyArray(tasks) ? toJsonText({{"tasks", tasks}}) : std::string();
}

std::string mergeRecogResults(const std::string& first, const std::string& second)
{
    Json merged = Json::object();
    Json entries = Json::array();
    for (const std::string* text : {&first, &second}) {
        const Json round = parseJsonOrNull(*text);
        if (const Json& results = jsonMember(round, "recog_results"); results.is_array())
            entries.insert(entries.end(), results.begin(), results.end());
        for (const char* key : {"game_id", "_version", "_task_id"}) {
            if (round.contains(key))
                merged.emplace(key, round[key]);
        }
    }
    merged["recog_results"] = std::move(entries);
    return toJsonText(merged);
}

std::string takeAdapterTimings(const std::string& output, StageTimings& timings)
{
    Json object = parseJsonOrNull(output);
    const Json& entries = jsonMember(object, "_stage_timings");
    if (!entries.is_array())
        return output;
    for (const Json& entry : entries) {
        const Json& ms = jsonMember(entry, "ms");
        if (std::string stage = jsonStringOnly(entry, "stage"); !stage.empty())
            timings.add(std::move(stage), ms.is_number() ? ms.get<double>() : 0);
    }
    object.erase("_stage_timings");
    return toJsonText(object);
}

std::string attachUsage(const std::string& result, const std::string& taskId,
                        const StageTimings& timings)
{
    Json entries = Json::array();
    for (const auto& [stage, ms] : timings.entries)
        entries.push_back({{"stage", stage}, {"ms", ms}});

    Json object = parseJsonOrNull(result);
    if (!object.is_object())
        object = {{"result", result}};
    object["usage"] = {
        {"task_id", taskId}, {"timings", std::move(entries)}, {"total_ms", timings.total_ms}};
    return toJsonText(object);
}

std::string redactImagesForLog(const std::string& request)
{
    Json object = parseJsonOrNull(request);
    bool redacted = false;
    for (const char* key :
         {"image_base64", "input_image_base64", "image_b64", "raw_data", "input_image_raw"}) {
        const auto* payload = jsonMember(object, key).get_ptr<const std::string*>();
        if (payload && payload->size() > kMaxLoggedPayload) {
            object[key] = "<base64 len=" + std::to_string(payload->size()) + '>';
            redacted = true;
        }
    }
    return redacted ? toJsonText(object) : request;
}

}
