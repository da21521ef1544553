/*
 * Carries detection, text and retrieval requests as JSON text to the recognisers. Detection and
 * text calls meet in callHost, which prefers the host's transport to the bridge and otherwise
 * answers from an environment variable. Retrieval enters through RagCall, which sends direct
 * back-ends to the host and the others through VecsvcCall to the bridge. The batch calls put
 * several tasks behind one image and return no value when the batch did not come off, which leaves
 * the single calls to the caller. A failed call shows as empty text or an "error" status. No
 * operation changes the channel; the state they share is the atomic id counters.
 */
#include "sightkit/backends/rpc/RpcChannel.h"

#include "sightkit/DetectOcrTransport.h"
#include "sightkit/log/Log.h"

#include <atomic>
#include <cstdlib>
#include <unordered_map>

namespace grsdk::rpc {
namespace {

constexpr char kGlobalRagBackend[] = "vecsvc";
constexpr char kRagTopK[] = "5";
constexpr std::size_t kLoggedReplyLimit = 512;

// Shared by every back-end, so that concurrent calls never share an id.
std::atomic<std::uint64_t> ragCallCounter{0};
std::atomic<std::uint64_t> ocrBatchCounter{0};
std::atomic<std::uint64_t> ocrBatchTaskCounter{0};
std::atomic<std::uint64_t> ragBatchCounter{0};
std::atomic<std::uint64_t> ragBatchTaskCounter{0};

std::string next(std::atomic<std::uint64_t>& counter)
{
    // The increment hands back the value this very call produced, so two threads on one counter
    // get different numbers; the first is "1". Reading the counter in a second step would break
    // that.
    return std::to_string(++counter);
}

std::string shownReply(const std::string& reply)
{
    if (reply.empty())
        return "(empty)";
    if (reply.size() > kLoggedReplyLimit)
        return reply.substr(0, kLoggedReplyLimit) + "...(truncated)";
    return reply;
}

/// How an image travels in a request: the base64 text, else the address.
void setImage(Json& request, const std::string& base64, const std::string& url)
{
    if (!base64.empty()) {
        request["type"] = "binary";
        request["input_image_base64"] = base64;
    } else if (!url.empty()) {
        request["type"] = "url";
        request["url"] = url;
    } else {
        // With neither form the request still says "binary" but holds no image member;
        // OcrBatchViaHost then adds the descriptor itself.
        request["type"] = "binary";
    }
}

/// What the model input lines say of an image: its kind and its size.
const char* imageKind(const std::string& base64)
{
    return base64.empty() ? "url" : "b64";
}

std::size_t imageLength(const std::string& base64, const std::string& url)
{
    // Counts characters of the text as sent, not bytes of the decoded image.
    return base64.empty() ? url.size() : base64.size();
}

/// A host batch reply's {"results": [{"task_id", "result"}]}; null when it cannot be read, after
/// saying why. A later result for a task replaces an earlier one.
std::optional<std::unordered_map<std::string, std::string>>
indexBatchReply(const std::string& reply, const char* kind, const std::string& batchId)
{
    const Json parsed = parseJsonOrNull(reply);
    if (!parsed.is_object()) {
        GRSDK_LOG(Warning, "rpc",
                  "[%s] batch bad response task_id=%s (不是 JSON 对象) len=%zu → 回落逐条", kind,
                  batchId.c_str(), reply.size());
        return std::nullopt;
    }
    // A reference into `parsed`, which must therefore outlive the loop below; the map holds
    // strings of its own and can be returned.
    const Json& results = jsonMember(parsed, "results");
    if (!results.is_array()) {
        GRSDK_LOG(Warning, "rpc", "[%s] batch bad response task_id=%s (缺 results 数组) → 回落逐条",
                  kind, batchId.c_str());
        return std::nullopt;
    }
    std::unordered_map<std::string, std::string> byTask;
    for (const Json& element : results) {
        // Elements that are not objects are skipped without failing the batch; their tasks end as
        // misses in repliesInOrder.
        if (element.is_object())
            byTask[jsonGetString(element, "task_id")] = jsonGetString(element, "result");
    }
    return byTask;
}

/// The replies of the tasks in order, and how many of them are not empty.
std::vector<std::string> repliesInOrder(const std::unordered_map<std::string, std::string>& byTask,
                                        const std::vector<std::string>& taskIds, std::size_t* hits)
{
    std::vector<std::string> replies;
    *hits = 0;
    for (const std::string& taskId : taskIds) {
        // A task the host left out and one it answered with empty text look the same afterwards:
        // both give an empty string and count as a miss. For the ids a, b, c and results for c and
        // a, the list is [result a, "", result c] with 2 hits.
        const auto found = byTask.find(taskId);
        replies.push_back(found == byTask.end() ? std::string() : found->second);
        *hits += replies.back().empty() ? 0 : 1;
    }
    return replies;
}

}

CallReply RpcChannel::CallDetect(const Json& request) const
{
    return callHost(PyEntryId::InferDetect, request, "GRSDK_FIXTURE_DETECT");
}

CallReply RpcChannel::CallOcr(const Json& request) const
{
    return callHost(PyEntryId::InferOcr, request, "GRSDK_FIXTURE_OCR");
}

// Sends a request down the first open road and folds the outcome into a CallReply. Empty text from
// a road becomes "error" with "[]" as the result. With no road, or with fixtures forced, the text
// of the fixture variable counts as a success, and so does the "[]" that stands in when the
// variable is unset.
CallReply RpcChannel::callHost(PyEntryId entry, const Json& request,
                               const char* fixtureVariable) const
{
    const bool forced = FixturesForced();
    if ((detect_ocr_transport || transport_bridge) && !forced) {
        const std::string text = toJsonText(request);
        std::string reply;
        // With a host transport, an entry other than InferDetect goes to Ocr. That holds because
        // CallDetect and CallOcr are the callers; a third kind of entry would need a branch of its
        // own.
        if (detect_ocr_transport && entry == PyEntryId::InferDetect)
            detect_ocr_transport->Detect(&reply, text);
        else if (detect_ocr_transport)
            detect_ocr_transport->Ocr(&reply, text);
        else
            reply = CallTransportEntry(entry, text);
        if (reply.empty())
            return {"error", "[]"};
        return {"success", std::move(reply)};
    }
    const char* fixture = std::getenv(fixtureVariable);
    return {"success", fixture ? fixture : "[]"};
}

// Folds three failures into empty text: no bridge, a failed call, and a reply that is an object
// with "__error__". The latter two are logged here, since the caller cannot tell them apart.
std::string RpcChannel::CallTransportEntry(PyEntryId entry, const std::string& request) const
{
    if (!transport_bridge)
        return {};
    std::string reply;
    std::string error;
    if (!transport_bridge->CallEntry(entry, request, frame_fd, &reply, &error)) {
        GRSDK_LOG(Warning, "rpc", "transport-entry call failed: %s", error.c_str());
        return {};
    }
    // Parsed just to look for the error member. A reply that is not JSON, or not an object, passes
    // through unchanged.
    const Json parsed = parseJsonOrNull(reply);
    if (parsed.is_object() && parsed.contains("__error__")) {
        GRSDK_LOG(Warning, "rpc", "transport-entry biz error: %s",
                  jsonGetString(parsed, "__error__").c_str());
        return {};
    }
    return reply;
}

bool RpcChannel::DetectOcrTransportActive() const
{
    // False when just the bridge is set, although callHost still reaches the adapter then.
    return detect_ocr_transport && !FixturesForced();
}

bool RpcChannel::ReadBackFrame(int descriptor, ImageSource& image, const std::string& tag) const
{
    // Warns when the descriptor was the sole image; with base64 text or an address at hand, false
    // is returned silently.
    if (descriptor >= 0 && image.base64.empty() && image.url.empty()) {
        GRSDK_LOG(Warning, "rpc",
                  "[rag] raw 旁路：从 frame_fd=%d 读回整帧失败 tag=%s (Windows 或 fd "
                  "不可读，对端将拿不到图)",
                  descriptor, tag.c_str());
    }
    return false;
}

// Finds the back-end's name from the narrowest setting to the widest: the domain's entry, the
// GRSDK_RAG_BACKEND variable, the channel's `rag_backend`, and last the built-in name. An empty
// domain skips the first step.
std::string RpcChannel::ResolveRagBackend(const std::string& domain) const
{
    std::string global = rag_backend.empty() ? kGlobalRagBackend : rag_backend;
    if (const char* chosen = std::getenv("GRSDK_RAG_BACKEND"))
        global = chosen;
    if (domain.empty())
        return global;

    const std::string byDomainVariable = GetEnvString("GRSDK_RAG_BACKEND_BY_DOMAIN");
    const TextMap variableMap = ParseDomainMap(byDomainVariable);
    const bool fromVariable = !byDomainVariable.empty();
    // A non-empty variable replaces the configured map as a whole; the two are not merged. With
    // "a=vix" in the variable and b=rag in the channel, domain b gets the global back-end.
    // `variableMap` is a named local because this reference may point to it.
    const TextMap& byDomain = fromVariable ? variableMap : rag_backend_by_domain;
    const auto found = byDomain.find(domain);
    if (found == byDomain.end() || found->second.empty())
        return global;
    return found->second;
}

std::string RpcChannel::MapRagDomain(const std::string& domain) const
{
    const auto found = rag_domain_map.find(domain);
    return found == rag_domain_map.end() ? domain : found->second;
}

bool RpcChannel::IsVixBackend(const std::string& domain) const
{
    return ResolveRagBackend(domain) == "vix";
}

bool RpcChannel::IsDirectRagBackend(const std::string& domain) const
{
    const std::string backend = ResolveRagBackend(domain);
    return backend == "rag" || backend == "vix";
}

std::string RpcChannel::RagCall(const std::string& ragDomain, const std::string& base64,
                                const Json& box, const std::string& url, const std::string& gameId,
                                const std::string& domain) const
{
    // Two domains are at work: `domain` selects the back-end, while `ragDomain` is the one sent in
    // the request. An empty `domain` lets `ragDomain` serve for both.
    const std::string keyDomain = domain.empty() ? ragDomain : domain;
    if (!IsDirectRagBackend(keyDomain) || !detect_ocr_transport)
        return VecsvcCall(ragDomain, base64, box, url, {});
    // Here the frame exists just as a descriptor, and the direct request has no member for one.
    // The "vix" back-end therefore gives up with empty text, while "rag" takes the VecsvcCall
    // road, where the descriptor travels with the bridge call.
    if (frame_fd >= 0 && base64.empty() && url.empty()) {
        if (IsVixBackend(keyDomain)) {
            GRSDK_LOG(Warning, "rpc",
                      "[rag] raw 零拷贝模式下 VIX 分支不可用（本进程无图像库，无法裁剪）domain=%s "
                      "→ 判失败，不回落 VECSVC",
                      ragDomain.c_str());
            return {};
        }
        return VecsvcCall(ragDomain, {}, box, {}, {});
    }

    const std::string taskId = "local_rag_" + ragDomain + "_" + next(ragCallCounter);
    // The values in this object are strings, the count included, and the box goes in as its JSON
    // text. VecsvcCall differs: it sends the box as a JSON value.
    Json passthrough = {{"__rag_backend__", ResolveRagBackend(keyDomain)},
                        {"domain", ragDomain},
                        {"topk", kRagTopK}};
    setUnlessEmpty(passthrough, "game_id", gameId);
    const bool hasBox = IsUsableBox(box);
    if (hasBox)
        passthrough["roi_box"] = toJsonText(box);
    Json request = {{"passthrough_data", std::move(passthrough)}, {"task_id", taskId}};
    setImage(request, base64, url);

    if (ModelIoLogEnabled()) {
        GRSDK_LOG(Info, "model_io", "[IN] rag task_id=%s domain=%s roi=%s img=%s(%zu)",
                  taskId.c_str(), ragDomain.c_str(), hasBox ? toJsonText(box).c_str() : "(none)",
                  imageKind(base64), imageLength(base64, url));
    }
    std::string reply;
    detect_ocr_transport->Rag(&reply, toJsonText(request));
    GRSDK_LOG(Info, "rpc", "[rag] task_id=%s domain=%s result_len=%zu result=%s", taskId.c_str(),
              ragDomain.c_str(), reply.size(), shownReply(reply).c_str());
    return reply;
}

std::string RpcChannel::VecsvcCall(const std::string& domain, const std::string& base64,
                                   const Json& box, const std::string& url,
                                   const std::string& gameId) const
{
    if (!transport_bridge || FixturesForced()) {
        const char* fixture = std::getenv("GRSDK_FIXTURE_VECSVC");
        return fixture ? fixture : "";
    }
    Json request = {{"domain", domain}, {"image_b64", base64}, {"limit", VecsvcLimit()}};
    // The text just says that a frame is meant; CallTransportEntry passes `frame_fd` itself beside
    // it.
    if (frame_fd >= 0 && base64.empty())
        request["_frame_ref"] = "1";
    setUnlessEmpty(request, "game_id", gameId);
    setUnlessEmpty(request, "game_model_dir", game_model_dir);
    setUnlessEmpty(request, "image_url", url);
    if (IsUsableBox(box))
        request["roi_box"] = box;

    std::string reply = CallTransportEntry(PyEntryId::InferVecsvc, toJsonText(request));
    if (reply.empty())
        return {};
    // An empty object means no result and is turned into empty text, so that callers have one test
    // to make. Other replies, "[]" among them, are returned as they came.
    const Json parsed = parseJsonOrNull(reply);
    if (parsed.is_object() && parsed.empty())
        return {};
    return reply;
}

std::optional<std::vector<std::string>>
RpcChannel::OcrBatchViaHost(const std::vector<OcrBatchItem>& items, const std::string& base64,
                            const std::string& url, int descriptor) const
{
    // A descriptor suffices as the image here, unlike in RagBatchCall. These checks come before an
    // id is drawn, so a refused batch uses up no number.
    const bool hasImage = !base64.empty() || !url.empty() || descriptor >= 0;
    if (!detect_ocr_transport || items.empty() || !OcrBatchEnabled() || !hasImage)
        return std::nullopt;

    const std::string batchId = "ocr_batch_" + next(ocrBatchCounter);
    Json request = {{"batch_task_id", batchId}, {"tasks", Json::array()}};
    setImage(request, base64, url);
    // Adds to the "binary" type that setImage has just written, so it must come after it. Base64
    // text or an address takes precedence over the descriptor.
    if (base64.empty() && url.empty())
        request["frame_fd"] = std::to_string(descriptor);
    std::vector<std::string> taskIds;
    for (const OcrBatchItem& item : items) {
        // `taskIds` keeps the order of the items. The replies are matched by id later, so the host
        // may answer in another order.
        taskIds.push_back("local_ocr_" + next(ocrBatchTaskCounter));
        // Any mode but "rec_only", an empty one included, asks for detection with recognition.
        Json task = {{"task_id", taskIds.back()},
                     {"mode", item.mode == "rec_only" ? "RecOnly" : "DetWithRec"}};
        setUnlessEmpty(task, "roi_box", item.boxText);
        setUnlessEmpty(task, "game_id", item.gameId);
        request["tasks"].push_back(std::move(task));
    }

    if (ModelIoLogEnabled()) {
        const char* kind = !base64.empty() ? "b64" : !url.empty() ? "url" : "fd";
        const std::size_t length = !base64.empty() ? base64.size() : url.size();
        GRSDK_LOG(Info, "model_io", "[IN] ocr batch task_id=%s n=%zu img=%s(%zu)", batchId.c_str(),
                  items.size(), kind, length);
    }
    std::string reply;
    detect_ocr_transport->OcrBatch(&reply, toJsonText(request));
    // No reply at all means that the batch was not handled, so no value is returned. A readable
    // reply without matching results instead yields a list of empty strings.
    if (reply.empty()) {
        GRSDK_LOG(Warning, "rpc",
                  "[ocr] batch unsupported by host task_id=%s n=%zu (OcrBatch 返回空串) → 回落逐条",
                  batchId.c_str(), items.size());
        return std::nullopt;
    }
    const auto byTask = indexBatchReply(reply, "ocr", batchId);
    if (!byTask)
        return std::nullopt;
    std::size_t hits = 0;
    std::vector<std::string> replies = repliesInOrder(*byTask, taskIds, &hits);
    // The misses follow by subtraction because repliesInOrder returns one entry for each item.
    GRSDK_LOG(Info, "rpc", "[ocr] batch task_id=%s n=%zu hit=%zu miss=%zu", batchId.c_str(),
              items.size(), hits, items.size() - hits);
    return replies;
}

std::optional<std::vector<std::string>>
RpcChannel::RagBatchCall(const std::vector<RagBatchItem>& items, const std::string& base64,
                         const std::string& url) const
{
    if (!detect_ocr_transport || items.empty() || !RagBatchEnabled())
        return std::nullopt;
    // The first item speaks for the whole batch: its domain must resolve to "vix" or the batch is
    // refused. Taking `front` relies on the emptiness check above.
    const std::string& domain = items.front().domain;
    if (!IsVixBackend(domain))
        return std::nullopt;
    // The batch request would carry no image in this case, because setImage knows nothing of
    // descriptors.
    if (frame_fd >= 0 && base64.empty() && url.empty()) {
        GRSDK_LOG(Warning, "rpc",
                  "[rag] batch: raw 零拷贝模式下 VIX "
                  "分支不可用（本进程无图像库，无法裁剪）domain=%s n=%zu → 回落逐条",
                  domain.c_str(), items.size());
        return std::nullopt;
    }

    const std::string batchId = "rag_batch_" + domain + "_" + next(ragBatchCounter);
    Json request = {{"batch_task_id", batchId}, {"tasks", Json::array()}};
    setImage(request, base64, url);
    std::vector<std::string> taskIds;
    for (const RagBatchItem& item : items) {
        taskIds.push_back("local_rag_" + item.domain + "_" + next(ragBatchTaskCounter));
        // Each task resolves its own back-end, whatever the first item's was. The settings lie
        // flat in the task, where RagCall wraps them in "passthrough_data".
        Json task = {{"__rag_backend__", ResolveRagBackend(item.domain)},
                     {"backend_domain", item.domain},
                     {"domain", item.ragDomain},
                     {"task_id", taskIds.back()},
                     {"topk", kRagTopK}};
        setUnlessEmpty(task, "game_id", item.gameId);
        setUnlessEmpty(task, "roi_box", item.boxText);
        request["tasks"].push_back(std::move(task));
    }

    if (ModelIoLogEnabled()) {
        GRSDK_LOG(Info, "model_io", "[IN] rag batch task_id=%s domain=%s n=%zu img=%s(%zu)",
                  batchId.c_str(), domain.c_str(), items.size(), imageKind(base64),
                  imageLength(base64, url));
    }
    std::string reply;
    detect_ocr_transport->RagBatch(&reply, toJsonText(request));
    if (reply.empty()) {
        GRSDK_LOG(Warning, "rpc",
                  "[rag] batch unsupported by host task_id=%s domain=%s n=%zu (RagBatch 返回空串) "
                  "→ 回落逐条",
                  batchId.c_str(), domain.c_str(), items.size());
        return std::nullopt;
    }
    const auto byTask = indexBatchReply(reply, "rag", batchId);
    if (!byTask)
        return std::nullopt;
    std::size_t hits = 0;
    // The list is as long as `items`, so callers can pair replies and items by index.
    std::vector<std::string> replies = repliesInOrder(*byTask, taskIds, &hits);
    GRSDK_LOG(Info, "rpc", "[rag] batch task_id=%s domain=%s n=%zu hit=%zu miss=%zu",
              batchId.c_str(), domain.c_str(), items.size(), hits, items.size() - hits);
    return replies;
}

}
