/*
 * Answers each operation with a fixed JSON reply that holds no detection, text or match, and
 * reports success, so that callers follow their normal path. Request and error string are ignored;
 * the reply pointer is written unchecked and must not be null.
 */
#include "sightkit/backends/StubInferBackend.h"

namespace grsdk {

bool StubInferBackend::Init(const InferBackendConfig&, std::string*)
{
    return true;
}

bool StubInferBackend::Detect(const std::string&, std::string* reply, std::string*)
{
    *reply = R"({"detections":[],"source":"stub"})";
    return true;
}

bool StubInferBackend::RecogText(const std::string&, std::string* reply, std::string*)
{
    *reply = R"({"type":"text","text":"","lines":[],"source":"stub"})";
    return true;
}

bool StubInferBackend::RecogHero(const std::string&, std::string* reply, std::string*)
{
    *reply = R"({"type":"hero","name":"","score":0,"source":"stub"})";
    return true;
}

bool StubInferBackend::RecogSkill(const std::string&, std::string* reply, std::string*)
{
    *reply = R"({"type":"skill","hero_name":"","skill_name":"","score":0,"source":"stub"})";
    return true;
}

}
