#include "sightkit/backends/rpc/RpcInferBackend.h"

#include "sightkit/backends/OperationRecords.h"
#include "sightkit/backends/rpc/RpcReplies.h"
#include "sightkit/log/Log.h"

namespace grsdk {

using namespace rpc;

namespace {

constexpr std::size_t kShownBoxSize = 4;

Json withTargets(Json passthrough, const Json& request)
{
    const Json targets = PassthroughTargetsOf(request);
    for (const auto& [key, value] : targets.items())
        passthrough[key] = value;
    return passthrough;
}

std::string preprocessText(const Json& request)
{
    const Json& steps = jsonMember(jsonMember(jsonMember(request, "task"), "params"), "preprocess");
    std::string text;
    if (!steps.is_array())
        return text;
    for (const Json& step : steps) {
        if (!step.is_string())
            continue;
        // Only the first text goes in without a comma; a later empty text keeps its place.
        if (!text.empty())
            text += ',';
        text += step.get_ref<const std::string&>();
    }
    return text;
}

const char* remoteTextMode(const std::string& mode)
{
    return mode == "rec_only" ? "RecOnly" : "DetWithRec";
}

std::string shownBox(const Json& box)
{
    const bool shown = (box.is_array() || box.is_object()) && box.size() >= kShownBoxSize;
    return shown ? toJsonText(box) : "(full)";
}

void logModelIo(const char* format, const std::string& tag, const std::string& text)
{
    if (ModelIoLogEnabled())
        GRSDK_LOG(Info, "model_io", format, tag.c_str(), text.c_str());
}

void logModelOut(const char* format, const std::string& tag, const CallReply& reply)
{
    if (ModelIoLogEnabled())
        GRSDK_LOG(Info, "model_io", format, tag.c_str(), reply.status.c_str(),
                  reply.result.c_str());
}

}

bool RpcInferBackend::Init(const InferBackendConfig& config, std::string* error)
{
    m_channel.detect_target = config.detect_target;
    m_channel.ocr_target = config.ocr_target;
    m_channel.vecsvc_target = config.vecsvc_target;
    m_channel.rag_backend = config.rag_backend;
    m_channel.rag_domain_map = config.rag_domain_map;
    m_channel.rag_backend_by_domain = config.rag_backend_by_domain;
    m_channel.timeout_ms = config.timeout_ms;
    if (m_channel.detect_target.empty() && m_channel.ocr_target.empty()) {
        if (error)
            *error = "rpc backend: neither detect_target nor ocr_target set";
        GRSDK_LOG(Error, "rpc", "init failed: neither detect_target nor ocr_target set");
        return false;
    }
    GRSDK_LOG(Info, "rpc",
              "backend ready: detect='%s' ocr='%s' vecsvc='%s' rag_backend='%s' timeout=%dms",
              m_channel.detect_target.c_str(), m_channel.ocr_target.c_str(),
              m_channel.vecsvc_target.c_str(), m_channel.rag_backend.c_str(), m_channel.timeout_ms);
    GRSDK_LOG(Info, "rpc",
              "rag backend by domain: hero='%s' skill='%s' (global='%s', by_domain env='%s', cfg "
              "entries=%zu)",
              m_channel.ResolveRagBackend("hero").c_str(),
              m_channel.ResolveRagBackend("skill").c_str(), m_channel.rag_backend.c_str(),
              GetEnvString("GRSDK_RAG_BACKEND_BY_DOMAIN").c_str(),
              m_channel.rag_backend_by_domain.size());
    return true;
}

void RpcInferBackend::SetTransportBridge(IPyBridge* bridge)
{
    m_channel.transport_bridge = bridge;
    GRSDK_LOG(Info, "rpc", "transport bridge %s (C2 via-pybridge %s)",
              bridge ? "attached" : "detached",
              bridge ? "ENABLED" : "disabled, fallback to fixture");
}

void RpcInferBackend::SetDetectOcrTransport(DetectOcrTransport* transport)
{
    m_channel.detect_ocr_transport = transport;
    GRSDK_LOG(Info, "rpc", "detect/ocr transport %s (C1 cpp-direct %s)",
              transport ? "attached" : "detached",
              transport ? "ENABLED" : "disabled, fallback to pybridge");
}

bool RpcInferBackend::Detect(const std::string& requestText, std::string* reply, std::string* error)
{
    const Json request = parseJsonOrNull(requestText);
    const ImageSource image = ImageSourceOf(request);
    const int frameFd = m_channel.frame_fd;
    const bool byDescriptor = image.base64.empty() && image.url.empty() && frameFd >= 0
                              && m_channel.DetectOcrTransportActive();
    const std::string tag = MakeCallTag(request, "detect");
    const Json passthrough = withTargets({{"url", jsonGetString(request, "image_url")}}, request);
    const std::string gameId = jsonGetString(request, "game_id");

    Json call = BuildInferRequest(tag, image, {}, passthrough, gameId);
    if (byDescriptor)
        call["frame_fd"] = std::to_string(frameFd);
    else if (frameFd >= 0)
        call["_frame_ref"] = tag;
    logModelIo("[IN] detect task_id=%s req=%s", tag, RedactImagesForLog(call));
    CallReply answer = m_channel.CallDetect(call);

    if (!answer.succeeded() && byDescriptor) {
        ImageSource copy = image;
        if (!DetectFdRetryEnabled()) {
            GRSDK_LOG(Error, "rpc",
                      "[detect] frame_fd 直传失败且重发未开启(detect.fd_retry=0) task_id=%s fd=%d "
                      "status=%s (将返回空 detections；若宿老是老版本不认 frame_fd，配 "
                      "detect.fd_retry=1 开启 base64 重发)",
                      tag.c_str(), frameFd, answer.status.c_str());
        } else if (!m_channel.ReadBackFrame(frameFd, copy, "detect_retry")) {
            GRSDK_LOG(Error, "rpc",
                      "[detect] frame_fd 直传失败且整帧读不回来 → 放弃重发 task_id=%s fd=%d "
                      "status=%s (将返回空 detections)",
                      tag.c_str(), frameFd, answer.status.c_str());
        } else {
            GRSDK_LOG(Warning, "rpc",
                      "[detect] frame_fd 直传失败(status=%s) → 回落 base64 重发 task_id=%s "
                      "size=%zu (老宿主不认 frame_fd？)",
                      answer.status.c_str(), tag.c_str(), copy.base64.size());
            const Json retry = BuildInferRequest(tag, copy, {}, passthrough, gameId);
            logModelIo("[IN] detect(retry) task_id=%s req=%s", tag, RedactImagesForLog(retry));
            answer = m_channel.CallDetect(retry);
        }
    }
    logModelOut("[OUT] detect task_id=%s status=%s result=%s", tag, answer);

    Json result = {{"detections", Json::array()}, {"source", Name()}};
    if (answer.succeeded()) {
        result["detections"] = ParseDetections(answer.result);
    } else {
        if (error)
            *error = "rpc Detect failed, status=" + answer.status;
        GRSDK_LOG(Warning, "rpc", "Detect failed task_id=%s status=%s (empty detections)",
                  tag.c_str(), answer.status.c_str());
    }
    *reply = toJsonText(result);
    return true;
}

bool RpcInferBackend::RecogText(const std::string& requestText, std::string* reply,
                                std::string* error)
{
    const Json request = parseJsonOrNull(requestText);
    const ImageSource image = ImageSourceOf(request);
    const std::string region = jsonGetString(request, "roi");
    const char* mode = remoteTextMode(TaskParamString(request, "mode", "det_rec"));
    const std::string tag = MakeCallTag(request, "ocr_" + region);
    const Json box = RoiBoxOf(request);

    Json passthrough = {{"crop_name", region}};
    if (IsUsableBox(box))
        passthrough["roi_box"] = toJsonText(box);
    setUnlessEmpty(passthrough, "preprocess", preprocessText(request));
    Json call = BuildInferRequest(tag, image, mode, withTargets(std::move(passthrough), request),
                                  jsonGetString(request, "game_id"));
    if (m_channel.frame_fd >= 0)
        call["_frame_ref"] = tag;
    logModelIo("[IN] ocr task_id=%s req=%s", tag, RedactImagesForLog(call));
    const CallReply answer = m_channel.CallOcr(call);
    logModelOut("[OUT] ocr task_id=%s status=%s result=%s", tag, answer);

    if (!answer.succeeded()) {
        if (error)
            *error = "rpc Ocr failed, status=" + answer.status;
        GRSDK_LOG(Warning, "rpc", "Ocr failed task_id=%s roi=%s status=%s (empty text)",
                  tag.c_str(), region.c_str(), answer.status.c_str());
        *reply = toJsonText(EmptyTextResult());
        return true;
    }
    Json parsed = ParseOcrReply(answer.result);
    offsetLineBoxes(parsed, box);
    GRSDK_LOG(Info, "rpc",
              "[ocr] one task_id=%s mode=%s roi_box=%s lines=%zu text_len=%zu rsp_len=%zu",
              tag.c_str(), mode, shownBox(box).c_str(), parsed["lines"].size(),
              parsed["text"].get_ref<const std::string&>().size(), answer.result.size());
    *reply = toJsonText(parsed);
    return true;
}

bool RpcInferBackend::RecogTextBatch(const std::string& batchText, std::string* reply, std::string*)
{
    const Json batch = parseJsonOrNull(batchText);
    const Json& crops = jsonMember(batch, "crops");
    if (!crops.is_array() || crops.size() < 2 || !OcrBatchEnabled())
        return false;

    std::vector<OcrBatchItem> items;
    std::vector<Json> boxes;
    std::size_t wholeFrames = 0;
    ImageSource shared;
    for (std::size_t i = 0; i < crops.size(); ++i) {
        const Json& crop = crops[i];
        OcrBatchItem item{
            TaskParamString(crop, "mode", "det_rec"), {}, jsonGetString(crop, "game_id")};
        if (item.mode != "det_rec" && item.mode != "rec_only")
            return false;
        Json box = RoiBoxOf(crop);
        if (IsUsableBox(box)) {
            item.boxText = toJsonText(box);
        } else {
            box = Json::array();
            ++wholeFrames;
        }
        const ImageSource image = ImageSourceOf(crop);
        if (i == 0)
            shared = image;
        else if (image.url != shared.url || !SameImageText(shared.base64, image.base64))
            return false;
        items.push_back(std::move(item));
        boxes.push_back(std::move(box));
    }
    if (wholeFrames > 1) {
        GRSDK_LOG(Warning, "rpc",
                  "[ocr] batch 含 %zu 个整帧任务（无 roi_box）→ 服务端将跑 %zu 次整帧 "
                  "det（结果正确但重复计费算力）",
                  wholeFrames, wholeFrames);
    }

    const int frameFd = m_channel.frame_fd;
    if (frameFd >= 0)
        shared = ImageSource{};
    else if (shared.base64.empty() && shared.url.empty())
        return false;
    auto replies = m_channel.OcrBatchViaHost(items, shared.base64, shared.url, frameFd);
    if (!replies && frameFd >= 0) {
        ImageSource readBack;
        if (!m_channel.ReadBackFrame(frameFd, readBack, "ocr_batch"))
            return false;
        GRSDK_LOG(Warning, "rpc",
                  "[ocr] batch frame_fd 直传未被宿主接受 → 回落 base64 (老宿主？) size=%zu",
                  readBack.base64.size());
        replies = m_channel.OcrBatchViaHost(items, readBack.base64, {}, kNoFrameFd);
    }
    if (!replies || replies->size() != items.size())
        return false;

    Json results = Json::array();
    std::size_t lines = 0;
    std::size_t emptyReplies = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& text = (*replies)[i];
        Json parsed = ParseOcrReply(text);
        offsetLineBoxes(parsed, boxes[i]);
        lines += parsed["lines"].size();
        emptyReplies += text.empty() ? 1 : 0;
        if (parsed["lines"].empty()) {
            GRSDK_LOG(Info, "rpc",
                      "[ocr] batch #%zu lines=0 mode=%s roi=%s rsp_len=%zu text_len=%zu", i,
                      items[i].mode.c_str(),
                      items[i].boxText.empty() ? "(full)" : items[i].boxText.c_str(), text.size(),
                      parsed["text"].get_ref<const std::string&>().size());
        }
        results.push_back(std::move(parsed));
    }
    *reply = toJsonText({{"results", std::move(results)}});
    const std::string& firstGame = items.front().gameId;
    GRSDK_LOG(Info, "rpc", "[ocr] batch n=%zu mode=%s game_id=%s full=%zu lines=%zu empty_rsp=%zu",
              items.size(), items.front().mode.c_str(),
              firstGame.empty() ? "(none)" : firstGame.c_str(), wholeFrames, lines, emptyReplies);
    return true;
}

std::unique_ptr<IInferenceBackend> createRpcBackend()
{
    return std::make_unique<RpcInferBackend>();
}

}
