#include "sightkit/backends/rpc/RpcReplies.h"

#include "sightkit/backends/rpc/RpcEnvironment.h"
#include "sightkit/engines/OperationResults.h"
#include "sightkit/log/Log.h"

namespace grsdk::rpc {
namespace {

constexpr char kSource[] = "rpc";
constexpr std::size_t kShortDetection = 3;
constexpr std::size_t kMaxCandidates = 10;

const char* kindName(Retrieval kind)
{
    return kind == Retrieval::Hero ? "hero" : "skill";
}

Json scoreOf(const Json& holder)
{
    return holder.is_object() && holder.contains("score") ? holder["score"] : Json(0);
}

Json candidatesOf(const Json& hits)
{
    Json candidates = Json::array();
    for (const Json& hit : hits) {
        if (!hit.is_object() || candidates.size() == kMaxCandidates)
            break;
        candidates.push_back(
            {{"hero_name", jsonGetString(hit, "label", kUnknownName)}, {"score", scoreOf(hit)}});
    }
    return candidates;
}

Json parseRag(const std::string& reply, const std::string& domain, const std::string& ragDomain,
              Retrieval kind)
{
    const char* name = kindName(kind);
    const Json parsed = parseJsonOrNull(reply);
    if (!parsed.is_object()) {
        GRSDK_LOG(Info, "rpc", "RAG %s miss domain=%s rag_domain=%s (empty result) len=%zu", name,
                  domain.c_str(), ragDomain.c_str(), reply.size());
        return RetrievalMiss(kind);
    }
    const Json& hits = jsonMember(parsed, "hits");
    if (!isNonEmptyArray(hits)) {
        GRSDK_LOG(Info, "rpc", "RAG %s miss domain=%s rag_domain=%s (empty hits) len=%zu", name,
                  domain.c_str(), ragDomain.c_str(), reply.size());
        return RetrievalMiss(kind);
    }

    const Json& top = hits[0];
    Json result = {{"source", kSource}, {"type", name}, {"score", scoreOf(top)}};
    if (kind == Retrieval::Hero) {
        result["name"] = jsonGetString(top, "label", kUnknownName);
        result["best_url"] = jsonGetString(top, "image_url");
        if (Json candidates = candidatesOf(hits); !candidates.empty())
            result["topk"] = std::move(candidates);
    } else {
        result["hero_name"] = kUnknownName;
        result["skill_name"] = jsonGetString(top, "label", kUnknownName);
    }
    if (ModelIoLogEnabled())
        GRSDK_LOG(Info, "model_io", "[OUT] rag %s domain=%s hit=%s", name, domain.c_str(),
                  reply.c_str());
    return result;
}

}

Json ParseDetections(const std::string& reply)
{
    const Json parsed = parseJsonOrNull(reply);
    if (parsed.is_object()) {
        const Json& detections = jsonMember(parsed, "detections");
        return detections.is_array() ? detections : Json::array();
    }
    Json detections = Json::array();
    if (!parsed.is_array())
        return detections;
    for (const Json& element : parsed) {
        if (element.is_object())
            detections.push_back(element);
        else if (element.is_array() && element.size() >= kShortDetection)
            detections.push_back(
                {{"bbox", element[2]}, {"class_id", element[0]}, {"confidence", element[1]}});
    }
    return detections;
}

Json ParseOcrReply(const std::string& reply)
{
    Json result = EmptyTextResult();
    const Json parsed = parseJsonOrNull(reply);
    if (!parsed.is_array())
        return result;
    std::string text;
    for (const Json& element : parsed) {
        if (!element.is_object())
            continue;
        std::string lineText = jsonGetString(element, "text");
        Json line = {{"text", lineText}, {"box", jsonMember(element, "box")}};
        if (element.contains("box_coord"))
            line["box_coord"] = element["box_coord"];
        result["lines"].push_back(std::move(line));
        if (!lineText.empty())
            text += (text.empty() ? "" : " ") + lineText;
    }
    result["text"] = text;
    return result;
}

Json EmptyTextResult()
{
    return {{"lines", Json::array()}, {"source", kSource}, {"text", ""}, {"type", "text"}};
}

Json RetrievalMiss(Retrieval kind)
{
    Json miss = {{"score", 0}, {"source", kSource}, {"type", kindName(kind)}};
    if (kind == Retrieval::Hero) {
        miss["name"] = kUnknownName;
    } else {
        miss["hero_name"] = kUnknownName;
        miss["skill_name"] = kUnknownName;
    }
    return miss;
}

Json ParseVecsvcReply(const Json& reply, Retrieval kind)
{
    Json result = {{"source", kSource},
                   {"type", kindName(kind)},
                   {"score", scoreOf(reply)},
                   {"hero_name", jsonGetString(reply, "hero_name", kUnknownName)}};
    if (kind == Retrieval::Skill) {
        result["skill_name"] = jsonGetString(reply, "skill_name", kUnknownName);
        return result;
    }
    result["name"] = result["hero_name"];
    result.erase("hero_name");
    result["best_url"] = jsonGetString(reply, "image_url");
    if (const Json& candidates = jsonMember(reply, "topk_results"); candidates.is_array())
        result["topk"] = candidates;
    return result;
}

Json ParseRagHero(const std::string& reply, const std::string& domain, const std::string& ragDomain)
{
    return parseRag(reply, domain, ragDomain, Retrieval::Hero);
}

Json ParseRagSkill(const std::string& reply, const std::string& domain,
                   const std::string& ragDomain)
{
    return parseRag(reply, domain, ragDomain, Retrieval::Skill);
}

}
