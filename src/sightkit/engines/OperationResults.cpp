#include "sightkit/engines/OperationResults.h"

namespace grsdk {
namespace {

Json lineObject(const OcrLine& line)
{
    Json object{{"text", line.text}, {"score", line.score}};
    if (line.has_box) {
        object["box"] = {{line.x_min, line.y_min},
                         {line.x_max, line.y_min},
                         {line.x_max, line.y_max},
                         {line.x_min, line.y_max}};
    }
    return object;
}

}

Json detectResult(const std::vector<Detection>& detections, const char* source)
{
    Json list = Json::array();
    for (const Detection& detection : detections) {
        list.push_back({{"bbox", detection.box},
                        {"class_id", detection.class_id},
                        {"class_name", detection.class_name},
                        {"confidence", detection.score}});
    }
    return {{"detections", std::move(list)}, {"source", source}};
}

Json textResult(const OcrResult& text, const char* source)
{
    Json lines = Json::array();
    for (const OcrLine& line : text.lines)
        lines.push_back(lineObject(line));
    return {{"type", "text"}, {"text", text.text}, {"lines", std::move(lines)}, {"source", source}};
}

Json heroResult(const HeroMatch& match, const char* source)
{
    Json result{{"type", "hero"}, {"name", match.name}, {"score", match.score}, {"source", source}};
    for (const LabelScore& candidate : match.candidates)
        result["topk"].push_back({{"hero_name", candidate.label}, {"score", candidate.score}});
    return result;
}

Json skillResult(const SkillMatch& match, const char* source)
{
    return {{"type", "skill"},
            {"hero_name", match.hero},
            {"skill_name", match.skill},
            {"score", match.score},
            {"source", source}};
}

}
