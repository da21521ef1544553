#include "sightkit/DetectOcrTransport.h"
#include "sightkit/backends/rpc/RpcInferBackend.h"
#include "sightkit/backends/rpc/RpcReplies.h"
#include "sightkit/engines/OperationResults.h"
#include "sightkit/log/Log.h"
#include "sightkit/util/StageTimer.h"

#include <cmath>
#include <future>

namespace grsdk {

using namespace rpc;

namespace {

const char* kindName(Retrieval kind)
{
    return kind == Retrieval::Hero ? "hero" : "skill";
}

std::string domainOf(const Json& step, Retrieval kind)
{
    return TaskParamString(step, "domain", kindName(kind));
}

bool isHit(const Json& result, Retrieval kind)
{
    if (kind == Retrieval::Hero)
        return jsonGetString(result, "name", kUnknownName) != kUnknownName;
    return jsonGetString(result, "skill_name", kUnknownName) != kUnknownName
           || jsonGetString(result, "hero_name", kUnknownName) != kUnknownName;
}

/// What the host is asked to cut out: one box per step, or nothing when a step has none.
std::optional<Json> cropRequestOf(const Json& steps, int frameFd)
{
    Json rois = Json::array();
    for (const Json& step : steps) {
        const Json box = RoiBoxOf(step);
        if (!IsUsableBox(box)) {
            GRSDK_LOG(Debug, "rpc", "[rag] crop batch: 缺 roi_box → 回落逐条");
            return std::nullopt;
        }
        rois.push_back({{"box", toJsonText(box)}});
    }
    return Json{{"frame_fd", std::to_string(frameFd)}, {"rois", std::move(rois)}};
}

/// The host's crops, one non-empty text per step; null after saying why not.
std::optional<Json> cropsOf(const std::string& reply, std::size_t steps)
{
    if (reply.empty()) {
        GRSDK_LOG(Warning, "rpc", "[rag] crop batch unsupported by host (空串) n=%zu → 回落逐条",
                  steps);
        return std::nullopt;
    }
    const Json parsed = parseJsonOrNull(reply);
    if (!parsed.is_object())
        return std::nullopt;
    const Json& crops = jsonMember(parsed, "crops");
    const std::size_t got = crops.is_array() ? crops.size() : 0;
    if (!crops.is_array() || got != steps) {
        GRSDK_LOG(Warning, "rpc", "[rag] crop batch 条数不符 n=%zu got=%zu → 回落逐条", steps, got);
        return std::nullopt;
    }
    for (const Json& crop : crops) {
        if (!crop.is_string() || crop.get_ref<const std::string&>().empty()) {
            GRSDK_LOG(Warning, "rpc", "[rag] crop batch 有框裁剪失败 → 整组回落逐条");
            return std::nullopt;
        }
    }
    return crops;
}

}

bool RpcInferBackend::RecogHero(const std::string& request, std::string* reply, std::string*)
{
    return recognize(request, Retrieval::Hero, reply);
}

bool RpcInferBackend::RecogSkill(const std::string& request, std::string* reply, std::string*)
{
    return recognize(request, Retrieval::Skill, reply);
}

bool RpcInferBackend::recognize(const std::string& requestText, Retrieval kind, std::string* reply)
{
    const Json request = parseJsonOrNull(requestText);
    const std::string domain = domainOf(request, kind);
    const Json box = RoiBoxOf(request);
    ImageSource image = ImageSourceOf(request);
    const std::string gameId = jsonGetString(request, "game_id");

    Json result;
    if (m_channel.IsDirectRagBackend(domain)) {
        if (m_channel.detect_ocr_transport)
            m_channel.ReadBackFrame(m_channel.frame_fd, image, kindName(kind));
        const std::string ragDomain = m_channel.MapRagDomain(domain);
        const std::string answer =
            m_channel.RagCall(ragDomain, image.base64, box, image.url, gameId, domain);
        result = kind == Retrieval::Hero ? ParseRagHero(answer, domain, ragDomain)
                                         : ParseRagSkill(answer, domain, ragDomain);
    } else {
        const Json answer =
            parseJsonOrNull(m_channel.VecsvcCall(domain, image.base64, box, image.url, gameId));
        if (answer.is_object()) {
            result = ParseVecsvcReply(answer, kind);
        } else {
            GRSDK_LOG(Debug, "rpc", "VECSVC %s miss domain=%s (empty result)", kindName(kind),
                      domain.c_str());
            result = RetrievalMiss(kind);
        }
    }
    *reply = toJsonText(result);
    return true;
}

bool RpcInferBackend::RecogHeroBatch(const std::string& batch, std::string* reply, std::string*)
{
    return recogBatch(batch, Retrieval::Hero, reply);
}

bool RpcInferBackend::RecogSkillBatch(const std::string& batch, std::string* reply, std::string*)
{
    return recogBatch(batch, Retrieval::Skill, reply);
}

bool RpcInferBackend::recogBatch(const std::string& batchText, Retrieval kind, std::string* reply)
{
    const Json batch = parseJsonOrNull(batchText);
    const Json& steps = jsonMember(batch, "crops");
    if (!steps.is_array() || steps.size() < 2)
        return false;
    const bool anyVix = std::ranges::any_of(
        steps, [&](const Json& step) { return m_channel.IsVixBackend(domainOf(step, kind)); });
    if (!anyVix)
        return CropBatchLocal(steps, kind, reply);

    std::vector<RagBatchItem> items;
    ImageSource shared;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Json& step = steps[i];
        const std::string domain = domainOf(step, kind);
        if (m_channel.ResolveRagBackend(domain) != "vix")
            return false;
        const Json box = RoiBoxOf(step);
        items.push_back({domain, m_channel.MapRagDomain(domain),
                         IsUsableBox(box) ? toJsonText(box) : std::string(),
                         jsonGetString(step, "game_id")});
        const ImageSource image = ImageSourceOf(step);
        if (i == 0)
            shared = image;
        else if (image.url != shared.url || !SameImageText(shared.base64, image.base64))
            return false;
    }
    if (shared.base64.empty() && shared.url.empty()) {
        ImageSource readBack;
        const std::string tag = std::string(kindName(kind)) + "_batch";
        if (!m_channel.ReadBackFrame(m_channel.frame_fd, readBack, tag) || readBack.base64.empty())
            return false;
        shared.base64 = readBack.base64;
    }
    const auto replies = m_channel.RagBatchCall(items, shared.base64, shared.url);
    if (!replies)
        return false;

    Json results = Json::array();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& answer = (*replies)[i];
        results.push_back(kind == Retrieval::Hero
                              ? ParseRagHero(answer, items[i].domain, items[i].ragDomain)
                              : ParseRagSkill(answer, items[i].domain, items[i].ragDomain));
    }
    *reply = toJsonText({{"results", std::move(results)}});
    return true;
}

bool RpcInferBackend::CropBatchLocal(const Json& steps, Retrieval kind, std::string* reply)
{
    const int frameFd = m_channel.frame_fd;
    if (!m_channel.detect_ocr_transport || !SkillCropBatchEnabled() || frameFd < 0)
        return false;
    const auto request = cropRequestOf(steps, frameFd);
    if (!request)
        return false;

    const Stopwatch cropClock;
    std::string answer;
    m_channel.detect_ocr_transport->RagCropBatch(&answer, toJsonText(*request));
    const double cropMs = cropClock.elapsedMs();
    const auto crops = cropsOf(answer, steps.size());
    if (!crops)
        return false;

    // Windows of tasks, so that a long list never starts a thread for every crop.
    const std::size_t n = steps.size();
    const std::size_t window = MaxInflight(n);
    std::vector<std::string> texts(n);
    const Stopwatch wallClock;
    for (std::size_t first = 0; first < n; first += window) {
        std::vector<std::future<std::string>> tasks;
        for (std::size_t i = first; i < std::min(first + window, n); ++i) {
            tasks.push_back(std::async(std::launch::async, [this, &steps, &crops, i, kind] {
                return RecogCropTask(steps, *crops, i, kind);
            }));
        }
        for (std::size_t k = 0; k < tasks.size(); ++k)
            texts[first + k] = tasks[k].get();
    }
    const double wallMs = wallClock.elapsedMs();

    Json results = Json::array();
    std::size_t hits = 0;
    for (const std::string& text : texts) {
        Json result = parseJsonOrNull(text);
        if (!result.is_object())
            return false;
        hits += isHit(result, kind) ? 1 : 0;
        results.push_back(std::move(result));
    }
    *reply = toJsonText({{"results", std::move(results)}});
    GRSDK_LOG(Info, "rpc", "[rag] crop batch domain=%s n=%zu crop=%sms wall=%sms win=%zu hit=%zu",
              kindName(kind), n, std::to_string(std::lround(cropMs)).c_str(),
              std::to_string(std::lround(wallMs)).c_str(), window, hits);
    return true;
}

std::string RpcInferBackend::RecogCropTask(const Json& steps, const Json& crops, std::size_t index,
                                           Retrieval kind)
{
    Json step = steps[index];
    const Json& reference = jsonMember(step, "image_ref");
    Json holder = reference.is_object() ? reference : Json::object();
    holder["image_base64"] = crops[index];
    holder.erase("image_url");
    step["image_ref"] = std::move(holder);
    step.erase("roi_box");

    // Each crop is read as what its step asked for: a hero step gives a hero record.
    std::string result;
    const bool answered = kind == Retrieval::Hero ? RecogHero(toJsonText(step), &result, nullptr)
                                                  : RecogSkill(toJsonText(step), &result, nullptr);
    return answered ? result : std::string();
}

}
