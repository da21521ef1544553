#pragma once

#include "sightkit/util/JsonText.h"

#include <string>

/// The remote recognisers' replies, read into the result records of the back-ends. Nothing here
/// fails: a reply that cannot be read gives an empty list or a miss.
namespace grsdk::rpc {

enum class Retrieval { Hero, Skill };

/// An array of detections (objects, or [class_id, confidence, bbox]), or {"detections": [...]}.
Json ParseDetections(const std::string& reply);

/// An array of line objects; their texts are joined by single spaces.
Json ParseOcrReply(const std::string& reply);

/// The text result of a call that failed.
Json EmptyTextResult();

/// A retrieval result that found nothing.
Json RetrievalMiss(Retrieval kind);

/// A retrieval service's reply object ("hero_name", "skill_name", "score", …).
Json ParseVecsvcReply(const Json& reply, Retrieval kind);

/// A host's {"hits": [...]} in rank order.
Json ParseRagHero(const std::string& reply, const std::string& domain,
                  const std::string& ragDomain);
Json ParseRagSkill(const std::string& reply, const std::string& domain,
                   const std::string& ragDomain);

}
