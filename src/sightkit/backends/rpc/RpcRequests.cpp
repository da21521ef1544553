#include "sightkit/backends/rpc/RpcRequests.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace grsdk::rpc {
namespace {

constexpr std::size_t kLoggedImageLimit = 64;
constexpr std::size_t kComparedEnd = 128;
constexpr std::size_t kBoxSize = 4;
constexpr const char* kImageMembers[] = {"image_base64", "input_image_base64", "image_b64",
                                         "raw_data", "input_image_raw"};
constexpr const char* kTargetKeys[] = {"__detect_target__", "__ocr_target__", "__vecsvc_target__",
                                       "__timeout_ms__"};

std::atomic<std::uint64_t> callTagCounter{0};

const Json& imageHolderOf(const Json& request)
{
    const Json& reference = jsonMember(request, "image_ref");
    return reference.is_object() ? reference : request;
}

void copyTargets(const Json& passthrough, Json& targets)
{
    if (!passthrough.is_object())
        return;
    for (const char* key : kTargetKeys) {
        const Json& value = jsonMember(passthrough, key);
        if (value.is_null() || targets.contains(key))
            continue;
        targets[key] = value.is_string() ? value : Json(toJsonText(value));
    }
}

}

ImageSource ImageSourceOf(const Json& request)
{
    const Json& holder = imageHolderOf(request);
    ImageSource image;
    image.base64 = jsonGetString(holder, "image_base64");
    image.url = jsonGetString(holder, "image_url");
    image.type = image.base64.empty() ? "url" : "binary";
    return image;
}

Json PassthroughTargetsOf(const Json& request)
{
    Json targets = Json::object();
    copyTargets(jsonMember(request, "passthrough_data"), targets);
    const Json& reference = jsonMember(request, "image_ref");
    if (reference.is_object())
        copyTargets(jsonMember(reference, "passthrough_data"), targets);
    return targets;
}

std::string MakeCallTag(const Json& request, const std::string& suffix)
{
    std::string base = jsonGetString(request, "trace_id");
    if (base.empty())
        base = jsonGetString(request, "request_id", "local");
    std::string tag = base + "_" + std::to_string(++callTagCounter);
    if (!suffix.empty())
        tag += "_" + suffix;
    return tag;
}

std::string TaskParamString(const Json& request, const std::string& key,
                            const std::string& defaultValue)
{
    const Json& task = jsonMember(request, "task");
    const Json& params = jsonMember(task, "params");
    if (!task.is_object() || !params.is_object())
        return defaultValue;
    return jsonGetString(params, key, defaultValue);
}

std::string RedactImagesForLog(const Json& value)
{
    if (!value.is_object())
        return toJsonText(value);
    Json copy = value;
    for (const char* key : kImageMembers) {
        const Json& member = jsonMember(copy, key);
        if (member.is_string() && member.get_ref<const std::string&>().size() > kLoggedImageLimit)
            copy[key] =
                "<base64 len=" + std::to_string(member.get_ref<const std::string&>().size()) + ">";
    }
    return toJsonText(copy);
}

bool SameImageText(const std::string& a, const std::string& b)
{
    const std::size_t n = a.size();
    if (n != b.size())
        return false;
    const std::size_t end = std::min(n, kComparedEnd);
    return std::memcmp(a.data(), b.data(), end) == 0
           && std::memcmp(a.data() + n - end, b.data() + n - end, end) == 0;
}

Json BuildInferRequest(const std::string& taskId, const ImageSource& image, const std::string& mode,
                       const Json& passthrough, const std::string& gameId)
{
    Json request = {{"task_id", taskId}, {"type", image.type}};
    setUnlessEmpty(request, "url", image.url);
    setUnlessEmpty(request, "input_image_base64", image.base64);
    setUnlessEmpty(request, "mode", mode);
    setUnlessEmpty(request, "game_id", gameId);
    request["passthrough_data"] = passthrough.is_object() ? passthrough : Json::object();
    return request;
}

Json RoiBoxOf(const Json& request)
{
    if (request.is_object() && request.contains("roi_box"))
        return request["roi_box"];
    return Json::array();
}

bool IsUsableBox(const Json& box)
{
    return box.is_array() && box.size() >= kBoxSize;
}

}
