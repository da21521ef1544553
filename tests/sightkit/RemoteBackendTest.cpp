#include "Fixtures.h"
#include "RemoteFixtures.h"

#include "sightkit/backends/DispatchPlan.h"
#include "sightkit/backends/rpc/RpcInferBackend.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <optional>

namespace grsdk {
namespace {

using namespace rpc;
using fixtures::LogLines;
using fixtures::ScopedVariable;
using fixtures::ScriptedBridge;
using fixtures::ScriptedTransport;
using testing::ElementsAre;

using Operation = bool (IInferenceBackend::*)(const std::string&, std::string*, std::string*);

bool logged(const LogLines& log, const std::string& part)
{
    const auto lines = log.all();
    return std::ranges::any_of(
        lines, [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

/// Sets a variable for the scope, or leaves it unset for an empty optional.
std::optional<ScopedVariable> variable(const char* name, const std::optional<std::string>& value)
{
    std::optional<ScopedVariable> scoped;
    if (value)
        scoped.emplace(name, *value);
    return scoped;
}

/// A step request as the dispatcher builds it, on a frame that comes as base64.
Json step(const std::string& op, const Json& params, const Json& roiBox = Json::array(),
          const std::string& image = "aGVsbG8=")
{
    return {{"roi", "r"},
            {"roi_box", roiBox},
            {"game_id", "cs2"},
            {"image_ref", {{"image_base64", image}}},
            {"task", {{"op", op}, {"params", params}}}};
}

class RemoteBackend : public testing::Test {
protected:
    Json call(Operation operation, const Json& request, std::string* error = nullptr)
    {
        std::string reply;
        EXPECT_TRUE((m_backend.*operation)(toJsonText(request), &reply, error));
        return parseJsonOrNull(reply);
    }

    /// A batch operation's answer: its result, or nothing when it refused.
    std::optional<Json> batch(Operation operation, const Json& crops)
    {
        std::string reply = "untouched";
        std::string error = "untouched";
        const bool taken = (m_backend.*operation)(toJsonText({{"crops", crops}}), &reply, &error);
        EXPECT_EQ(error, "untouched");
        if (!taken) {
            EXPECT_EQ(reply, "untouched");
            return std::nullopt;
        }
        return parseJsonOrNull(reply);
    }

    void attach(DetectOcrTransport& transport) { m_backend.SetDetectOcrTransport(&transport); }

    LogLines m_log;
    RpcInferBackend m_backend;
};

TEST(RemoteSwitches, AreReadFromTheEnvironmentAtEachUse)
{
    const std::pair<std::optional<std::string>, bool> flags[] = {
        {std::nullopt, false}, {" YES\r\n", true}, {"1 ", true}, {"On", true},  {"y", false},
        {"2", false},          {"enabled", false}, {"", false},  {"\t", false},
    };
    for (const auto& [value, enabled] : flags) {
        const auto scoped = variable("GRSDK_OCR_BATCH", value);
        EXPECT_EQ(OcrBatchEnabled(), enabled) << value.value_or("(unset)");
    }

    const std::pair<std::optional<std::string>, bool> forced[] = {
        {std::nullopt, false}, {"0", false}, {"", false}, {"no", true}, {"00", false}};
    for (const auto& [value, expected] : forced) {
        const auto scoped = variable("GRSDK_FORCE_FIXTURE", value);
        EXPECT_EQ(FixturesForced(), expected) << value.value_or("(unset)");
    }

    const struct {
        std::optional<std::string> value;
        std::size_t n;
        std::size_t inflight;
    } caps[] = {{std::nullopt, 10, 4}, {"0", 10, 10},          {"-3", 10, 10},
                {"12abc", 10, 10},     {"6", 10, 6},           {"x", 10, 4},
                {std::nullopt, 2, 2},  {"99999999999", 10, 4}, {" +2", 10, 2}};
    for (const auto& [value, n, inflight] : caps) {
        const auto scoped = variable("GRSDK_MAX_INFLIGHT", value);
        EXPECT_EQ(MaxInflight(n), inflight) << value.value_or("(unset)") << " of " << n;
    }

    const std::pair<std::optional<std::string>, int> limits[] = {
        {std::nullopt, 1}, {"0", 1},   {"-5", 1},
        {"7x", 7},         {"50", 20}, {"99999999999999999999", 20}};
    for (const auto& [value, limit] : limits) {
        const auto scoped = variable("GRSDK_VECSVC_LIMIT", value);
        EXPECT_EQ(VecsvcLimit(), limit) << value.value_or("(unset)");
    }

    const std::pair<std::string, bool> modelIo[] = {{"1", true}, {"1 ", false}, {"true", false}};
    for (const auto& [value, enabled] : modelIo) {
        const ScopedVariable scoped("GRSDK_MODEL_IO_LOG", value);
        EXPECT_EQ(ModelIoLogEnabled(), enabled) << value;
    }
}

TEST(RemoteSwitches, DomainMapsComeAsPairsOrAsAJsonObject)
{
    const std::pair<std::string, TextMap> cases[] = {
        {"hero = rag, skill=vix,foo,=bar,baz=", {{"hero", "rag"}, {"skill", "vix"}}},
        {"hero=a,hero=b", {{"hero", "b"}}},
        {R"({"hero":" vix ","x":3,"":"y"," s ":"t"})", {{"hero", "vix"}, {" s ", "t"}}},
        {"  {not json", {}},
        {"[\"hero=rag\"]", {{"[\"hero", "rag\"]"}}},
        {" \t", {}},
        {"a=b=c", {{"a", "b=c"}}},
    };
    for (const auto& [text, map] : cases)
        EXPECT_EQ(ParseDomainMap(text), map) << text;
}

TEST(RemoteRequests, TagsTargetsAndRedactionFollowTheirRules)
{
    EXPECT_THAT(MakeCallTag({{"trace_id", "t1"}}, "detect"),
                testing::MatchesRegex("t1_[0-9]+_detect"));
    EXPECT_THAT(MakeCallTag({{"request_id", "r9"}}, ""), testing::MatchesRegex("r9_[0-9]+"));
    EXPECT_THAT(MakeCallTag({{"trace_id", 5}}, "x"), testing::StartsWith("5_"));
    EXPECT_THAT(MakeCallTag("not an object", "x"), testing::StartsWith("local_"));
    EXPECT_NE(MakeCallTag({}, ""), MakeCallTag({}, ""));

    EXPECT_EQ(
        PassthroughTargetsOf(R"({"passthrough_data":{"__timeout_ms__":1500,"other":1}})"_json),
        R"({"__timeout_ms__":"1500"})"_json);
    EXPECT_EQ(PassthroughTargetsOf(R"({"passthrough_data":{"__ocr_target__":null},
        "image_ref":{"passthrough_data":{"__ocr_target__":"b"}}})"_json),
              R"({"__ocr_target__":"b"})"_json);
    EXPECT_EQ(PassthroughTargetsOf(R"({"passthrough_data":{"__ocr_target__":"a"},
        "image_ref":{"passthrough_data":{"__ocr_target__":"b","__detect_target__":"d"}}})"_json),
              R"({"__ocr_target__":"a","__detect_target__":"d"})"_json);
    EXPECT_EQ(PassthroughTargetsOf(R"({"passthrough_data":"x"})"_json), Json::object());

    const std::string b64of64(64, 'A');
    const std::string b64of65(65, 'A');
    const Json redacted =
        parseJsonOrNull(RedactImagesForLog({{"image_base64", b64of65},
                                            {"raw_data", b64of64},
                                            {"image_ref", {{"image_base64", b64of65}}}}));
    EXPECT_EQ(redacted["image_base64"], "<base64 len=65>");
    EXPECT_EQ(redacted["raw_data"], b64of64);
    EXPECT_EQ(redacted["image_ref"]["image_base64"], b64of65);
    EXPECT_EQ(RedactImagesForLog("text"), "\"text\"");

    std::string long1(1000, 'a');
    std::string long2 = long1;
    long2[500] = 'b';
    const struct {
        std::string a, b;
        bool same;
    } images[] = {{"", "", true},
                  {"abc", "abc", true},
                  {"abc", "abd", false},
                  {long1, long2, true},
                  {long1, long1 + "a", false},
                  {long1, "b" + long1.substr(1), false},
                  {long1, long1.substr(1) + "b", false}};
    for (const auto& [a, b, same] : images)
        EXPECT_EQ(SameImageText(a, b), same) << a.size() << " " << b.size();
}

TEST(RemoteTransport, TheHostWinsThenTheAdapterThenTheFixture)
{
    enum { None, Empty, Answers };
    const struct {
        int host;
        int adapter;
        std::optional<std::string> forced;
        std::optional<std::string> fixture;
        CallReply reply;
        std::size_t hostCalls;
        std::size_t adapterCalls;
    } cases[] = {
        {None, None, {}, {}, {"success", "[]"}, 0, 0},
        {None, None, {}, "", {"success", ""}, 0, 0},
        {None, None, {}, "[[1,0.5,[1,2,3,4]]]", {"success", "[[1,0.5,[1,2,3,4]]]"}, 0, 0},
        {Answers, Answers, {}, "[7]", {"success", "host"}, 1, 0},
        {Empty, Answers, {}, {}, {"error", "[]"}, 1, 0},
        {Answers, None, "1", "[7]", {"success", "[7]"}, 0, 0},
        {None, Answers, {}, {}, {"success", "adapter"}, 0, 1},
        {None, Empty, {}, {}, {"error", "[]"}, 0, 1},
        {None, Answers, "yes", {}, {"success", "[]"}, 0, 0},
        {None, Answers, "0", {}, {"success", "adapter"}, 0, 1},
    };
    for (const auto& each : cases) {
        const auto forced = variable("GRSDK_FORCE_FIXTURE", each.forced);
        const auto fixture = variable("GRSDK_FIXTURE_DETECT", each.fixture);
        ScriptedTransport host(
            [&](const std::string&, const Json&) { return each.host == Answers ? "host" : ""; });
        ScriptedBridge adapter([&](PyEntryId, const Json&) -> std::optional<std::string> {
            return each.adapter == Answers ? "adapter" : "";
        });
        RpcChannel channel;
        channel.detect_ocr_transport = each.host == None ? nullptr : &host;
        channel.transport_bridge = each.adapter == None ? nullptr : &adapter;
        const CallReply reply = channel.CallDetect({{"task_id", "t"}});
        EXPECT_EQ(reply.status, each.reply.status) << each.host << each.adapter;
        EXPECT_EQ(reply.result, each.reply.result) << each.host << each.adapter;
        EXPECT_EQ(host.calls(), each.hostCalls);
        EXPECT_EQ(adapter.requests(PyEntryId::InferDetect).size(), each.adapterCalls);
    }
}

TEST(RemoteTransport, AdapterFailuresAndReportedErrorsBecomeEmptyReplies)
{
    LogLines log;
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, ""},
        {R"({"__error__":null})", ""},
        {R"({"__error__":"refused"})", ""},
        {"not json", "not json"},
        {R"({"ok":1})", R"({"ok":1})"},
    };
    for (const auto& [answer, reply] : cases) {
        ScriptedBridge adapter([&](PyEntryId, const Json&) { return answer; });
        RpcChannel channel;
        channel.transport_bridge = &adapter;
        EXPECT_EQ(channel.CallTransportEntry(PyEntryId::InferOcr, "{}"), reply);
    }
    EXPECT_TRUE(logged(log, "rpc: transport-entry call failed: entry raised"));
    EXPECT_TRUE(logged(log, "rpc: transport-entry biz error: refused"));
    EXPECT_TRUE(logged(log, "rpc: transport-entry biz error: "));
    EXPECT_EQ(RpcChannel().CallTransportEntry(PyEntryId::InferOcr, "{}"), "");
}

TEST_F(RemoteBackend, InitNeedsADetectionOrATextTarget)
{
    std::string error;
    EXPECT_FALSE(m_backend.Init({}, &error));
    EXPECT_EQ(error, "rpc backend: neither detect_target nor ocr_target set");
    InferBackendConfig config;
    config.ocr_target = "ocr";
    config.timeout_ms = 1500;
    EXPECT_TRUE(m_backend.Init(config, nullptr));
    EXPECT_EQ(m_backend.channel().timeout_ms, 1500);
    EXPECT_TRUE(logged(m_log, "backend ready: detect='' ocr='ocr' vecsvc='' rag_backend='vecsvc' "
                              "timeout=1500ms"));
    EXPECT_FALSE(m_backend.BindBgraFrame(nullptr, 1, 1, 4, &error));
    EXPECT_EQ(error, "BindBgraFrame not supported by this backend");
    EXPECT_FALSE(m_backend.LoadModelBlobs({}, {}, {}, &error));
    EXPECT_EQ(error, "LoadModelBlobs not supported by this backend");
}

TEST_F(RemoteBackend, DetectSendsTheFrameAndReadsEitherFormOfDetections)
{
    std::string answer;
    ScriptedTransport host([&](const std::string&, const Json&) { return answer; });
    attach(host);
    const std::pair<std::string, std::string> cases[] = {
        {R"([[3,0.9,[1,2,3,4]],{"class_id":1},[1,2],7])",
         R"([{"bbox":[1,2,3,4],"class_id":3,"confidence":0.9},{"class_id":1}])"},
        {R"({"detections":{}})", "[]"},
        {R"({"detections":[{"x":1}]})", R"([{"x":1}])"},
        {"not json", "[]"},
        {"5", "[]"},
    };
    for (const auto& [reply, detections] : cases) {
        answer = reply;
        std::string error = "untouched";
        const Json result = call(&IInferenceBackend::Detect, Json::object(), &error);
        EXPECT_EQ(result, Json({{"detections", Json::parse(detections)}, {"source", "rpc"}}))
            << reply;
        EXPECT_EQ(error, "untouched");
    }

    const Json request = parseJsonOrNull(R"({"trace_id":"t","game_id":"cs2","image_url":"u",
        "image_base64":"QUJD","passthrough_data":{"__detect_target__":"d","__timeout_ms__":900}})");
    call(&IInferenceBackend::Detect, request);
    const Json sent = host.requests("detect").back();
    EXPECT_THAT(sent["task_id"].get<std::string>(), testing::MatchesRegex("t_[0-9]+_detect"));
    EXPECT_EQ(sent,
              Json({{"task_id", sent["task_id"]},
                    {"type", "binary"},
                    {"url", "u"},
                    {"input_image_base64", "QUJD"},
                    {"game_id", "cs2"},
                    {"passthrough_data",
                     {{"url", "u"}, {"__detect_target__", "d"}, {"__timeout_ms__", "900"}}}}));
}

TEST_F(RemoteBackend, AFailedDetectionAnswersTrueWithNoDetectionsAndSaysWhy)
{
    ScriptedTransport host([](const std::string&, const Json&) { return ""; });
    attach(host);
    std::string error;
    EXPECT_EQ(call(&IInferenceBackend::Detect, Json::object(), &error),
              R"({"detections":[],"source":"rpc"})"_json);
    EXPECT_EQ(error, "rpc Detect failed, status=error");
    EXPECT_TRUE(logged(m_log, "(empty detections)"));

    // With a frame descriptor and no image, the host is handed the descriptor; a refusal cannot
    // be resent here, since the frame cannot be read back.
    m_backend.SetFrameFd(7);
    const ScopedVariable retry("GRSDK_DETECT_FD_RETRY", "1");
    call(&IInferenceBackend::Detect, Json::object());
    const Json sent = host.requests("detect").back();
    EXPECT_EQ(sent["type"], "url");
    EXPECT_EQ(sent["frame_fd"], "7");
    EXPECT_FALSE(sent.contains("url") || sent.contains("input_image_base64"));
    EXPECT_TRUE(logged(m_log, "整帧读不回来"));
    EXPECT_EQ(host.requests("detect").size(), 2U);
}

TEST_F(RemoteBackend, TextRequestsCarryModeRegionAndPreprocessAndLinesMoveIntoTheFrame)
{
    ScriptedTransport host([](const std::string&, const Json&) {
        return R"([{"text":"A"},{"text":"","box":[0,0,1,1]},{"text":"B","box":[1,2,11,7]},5])";
    });
    attach(host);
    const Json params = R"({"mode":"weird","preprocess":["","gray",5,"bin"]})"_json;
    const Json result =
        call(&IInferenceBackend::RecogText, step("recog_text", params, {100, 200, 50, 50}));
    EXPECT_EQ(
        result,
        R"({"lines":[{"box":null,"text":"A"},{"box":[100.0,200.0,101.0,201.0],"box_coord":"abs","text":""},
        {"box":[101.0,202.0,111.0,207.0],"box_coord":"abs","text":"B"}],
        "source":"rpc","text":"A B","type":"text"})"_json);

    const Json sent = host.requests("ocr").at(0);
    EXPECT_EQ(sent["mode"], "DetWithRec");
    EXPECT_EQ(sent["passthrough_data"],
              R"({"crop_name":"r","roi_box":"[100,200,50,50]","preprocess":"gray,bin"})"_json);

    call(&IInferenceBackend::RecogText, step("recog_text", {{"mode", "rec_only"}}, {1, 2, 3}));
    EXPECT_EQ(host.requests("ocr").at(1)["mode"], "RecOnly");
    EXPECT_EQ(host.requests("ocr").at(1)["passthrough_data"], R"({"crop_name":"r"})"_json);

    // An empty text after the first keeps its place between the commas.
    call(&IInferenceBackend::RecogText,
         step("recog_text", R"({"preprocess":["gray","","bin"]})"_json, {1, 2, 3}));
    EXPECT_EQ(host.requests("ocr").at(2)["passthrough_data"]["preprocess"], "gray,,bin");
}

TEST_F(RemoteBackend, TextRepliesThatAreNotArraysGiveNoLines)
{
    std::string answer = R"({"lines":[{"text":"A"}]})";
    ScriptedTransport host([&](const std::string&, const Json&) { return answer; });
    attach(host);
    const Json empty = R"({"lines":[],"source":"rpc","text":"","type":"text"})"_json;
    EXPECT_EQ(call(&IInferenceBackend::RecogText, step("recog_text", {})), empty);
    answer.clear();
    std::string error;
    EXPECT_EQ(call(&IInferenceBackend::RecogText, step("recog_text", {}), &error), empty);
    EXPECT_EQ(error, "rpc Ocr failed, status=error");

    // Forced fixtures answer single calls, while a batch still goes to the host.
    const ScopedVariable forced("GRSDK_FORCE_FIXTURE", "1");
    const ScopedVariable fixture("GRSDK_FIXTURE_OCR", R"([{"text":"F"}])");
    EXPECT_EQ(call(&IInferenceBackend::RecogText, step("recog_text", {}))["text"], "F");
}

TEST_F(RemoteBackend, ATextBatchIsOneHostCallWithOneTaskPerCrop)
{
    const ScopedVariable enabled("GRSDK_OCR_BATCH", "1");
    ScriptedTransport host([](const std::string&, const Json& request) {
        Json results = Json::array();
        // The second task is left out: its crop comes back empty.
        results.push_back(
            {{"task_id", request["tasks"][0]["task_id"]}, {"result", R"([{"text":"1"}])"}});
        results.push_back({{"task_id", request["tasks"][2]["task_id"]},
                           {"result", R"([{"text":"3","box":[1,1,2,2]}])"_json}});
        return toJsonText({{"results", results}});
    });
    attach(host);
    const Json crops = {step("recog_text", {{"mode", "rec_only"}}, {10, 20, 5, 5}),
                        step("recog_text", {{"mode", "rec_only"}}, {30, 40, 5, 5}),
                        step("recog_text", {{"mode", "rec_only"}}, {0, 0, 5, 5})};
    const auto result = batch(&IInferenceBackend::RecogTextBatch, crops);
    ASSERT_TRUE(result);
    EXPECT_EQ(host.calls(), 1U);
    ASSERT_EQ((*result)["results"].size(), 3U);
    EXPECT_EQ((*result)["results"][0]["text"], "1");
    EXPECT_EQ((*result)["results"][1],
              R"({"lines":[],"source":"rpc","text":"","type":"text"})"_json);
    EXPECT_EQ((*result)["results"][2]["lines"][0]["box"], Json::parse("[1,1,2,2]"));

    const Json sent = host.requests("ocr_batch").at(0);
    EXPECT_EQ(sent["type"], "binary");
    EXPECT_EQ(sent["input_image_base64"], "aGVsbG8=");
    EXPECT_THAT(sent["batch_task_id"].get<std::string>(), testing::StartsWith("ocr_batch_"));
    EXPECT_EQ(sent["tasks"][0]["mode"], "RecOnly");
    EXPECT_EQ(sent["tasks"][0]["roi_box"], "[10,20,5,5]");
    EXPECT_EQ(sent["tasks"][0]["game_id"], "cs2");
    EXPECT_TRUE(logged(m_log, "[ocr] batch task_id=" + sent["batch_task_id"].get<std::string>()
                                  + " n=3 hit=2 miss=1"));
}

TEST_F(RemoteBackend, ATextBatchIsRefusedWhereItCannotServeEveryCrop)
{
    std::string answer = R"({"results":[]})";
    ScriptedTransport host([&](const std::string&, const Json&) { return answer; });
    attach(host);
    const Json crop = step("recog_text", {});
    Json otherUrl = crop;
    otherUrl["image_ref"]["image_url"] = "elsewhere";
    const Json noImage = step("recog_text", {}, Json::array(), "");
    const struct {
        Json crops;
        std::optional<std::string> flag;
        std::size_t hostCalls;
    } cases[] = {
        {{crop}, "1", 0},
        {{crop, crop}, std::nullopt, 0},
        {{crop, step("recog_text", {{"mode", "other"}})}, "1", 0},
        {{crop, otherUrl}, "1", 0},
        {{noImage, noImage}, "1", 0},
    };
    for (const auto& [crops, flag, hostCalls] : cases) {
        const auto scoped = variable("GRSDK_OCR_BATCH", flag);
        EXPECT_FALSE(batch(&IInferenceBackend::RecogTextBatch, crops)) << crops;
        EXPECT_EQ(host.calls(), hostCalls);
    }

    const ScopedVariable enabled("GRSDK_OCR_BATCH", "1");
    const std::pair<std::string, const char*> replies[] = {
        {"", "(OcrBatch 返回空串) → 回落逐条"},
        {"[1]", "(不是 JSON 对象)"},
        {R"({"results":{}})", "(缺 results 数组)"},
    };
    for (const auto& [reply, warning] : replies) {
        answer = reply;
        EXPECT_FALSE(batch(&IInferenceBackend::RecogTextBatch, {crop, crop}));
        EXPECT_TRUE(logged(m_log, warning)) << warning;
    }

    answer = R"({"results":[]})";
    EXPECT_TRUE(batch(&IInferenceBackend::RecogTextBatch, {crop, crop, crop}));
    EXPECT_TRUE(
        logged(m_log, "[ocr] batch 含 3 个整帧任务（无 roi_box）→ 服务端将跑 3 次整帧 det"));
}

TEST_F(RemoteBackend, ThePlanSendsThreeTextCropsAsOneCallOrFallsBackToThree)
{
    const ScopedVariable enabled("GRSDK_OCR_BATCH", "1");
    bool hostTakesBatches = true;
    ScriptedTransport host([&](const std::string& operation, const Json& request) -> std::string {
        if (operation == "ocr")
            return R"([{"text":"single"}])";
        if (!hostTakesBatches)
            return "";
        Json results = Json::array();
        for (const Json& task : request["tasks"])
            results.push_back(
                {{"task_id", task["task_id"]}, {"result", R"([{"text":"batched"}])"}});
        return toJsonText({{"results", results}});
    });
    attach(host);
    const std::string plan = R"({"nodes":[
        {"op":"recog_text","crop_id":0,"params":{"roi":[0,0,4,4],"mode":"rec_only"}},
        {"op":"recog_text","crop_id":1,"params":{"roi":[4,0,4,4],"mode":"rec_only"}},
        {"op":"recog_text","crop_id":2,"params":{"roi":[8,0,4,4],"mode":"rec_only"}}]})";
    const std::string frame = R"({"game_id":"cs2","image_base64":"aGVsbG8="})";

    auto texts = [&] {
        std::vector<std::string> found;
        const Json result = Json::parse(taskdisp::DispatchPlan(m_backend, plan, frame));
        for (const Json& entry : result["recog_results"])
            found.push_back(entry["text"]);
        return found;
    };
    EXPECT_THAT(texts(), ElementsAre("batched", "batched", "batched"));
    EXPECT_EQ(host.requests("ocr_batch").size(), 1U);
    EXPECT_EQ(host.requests("ocr").size(), 0U);

    hostTakesBatches = false;
    EXPECT_THAT(texts(), ElementsAre("single", "single", "single"));
    EXPECT_EQ(host.requests("ocr_batch").size(), 2U);
    EXPECT_EQ(host.requests("ocr").size(), 3U);
}

TEST_F(RemoteBackend, EachDomainResolvesItsRetrievalBackend)
{
    InferBackendConfig config;
    config.detect_target = "d";
    config.rag_backend = "";
    config.rag_backend_by_domain = {{"skill", "rag"}, {"hero", ""}};
    m_backend.Init(config, nullptr);
    const RpcChannel& channel = m_backend.channel();
    const struct {
        std::optional<std::string> global;
        std::optional<std::string> byDomain;
        std::string domain;
        std::string backend;
    } cases[] = {
        {{}, {}, "hero", "vecsvc"},
        {{}, {}, "skill", "rag"},
        {{}, {}, "", "vecsvc"},
        {"rag", {}, "hero", "rag"},
        {"", {}, "hero", ""},
        {{}, "hero=vix", "hero", "vix"},
        {{}, "hero=vix", "skill", "vecsvc"},
        {"x", " ", "skill", "x"},
    };
    for (const auto& each : cases) {
        const auto global = variable("GRSDK_RAG_BACKEND", each.global);
        const auto byDomain = variable("GRSDK_RAG_BACKEND_BY_DOMAIN", each.byDomain);
        EXPECT_EQ(channel.ResolveRagBackend(each.domain), each.backend) << each.domain;
    }
    const ScopedVariable spaced("GRSDK_RAG_BACKEND", "rag ");
    EXPECT_FALSE(channel.IsDirectRagBackend("hero"));
}

TEST_F(RemoteBackend, HeroesOfARagDomainAskTheHostAndReadItsRankedHits)
{
    InferBackendConfig config;
    config.detect_target = "d";
    config.rag_backend = "rag";
    config.rag_domain_map = {{"hero", "hero_v2"}};
    m_backend.Init(config, nullptr);
    std::string answer;
    ScriptedTransport host([&](const std::string&, const Json&) { return answer; });
    attach(host);

    Json hits = Json::array();
    for (int i = 0; i < 12; ++i)
        hits.push_back({{"label", "H" + std::to_string(i)}, {"score", 0.5}, {"image_url", "u"}});
    answer = toJsonText({{"hits", hits}});
    const Json hero = call(&IInferenceBackend::RecogHero, step("recog_hero", {}, {1, 2, 3, 4, 5}));
    EXPECT_EQ(hero["name"], "H0");
    EXPECT_EQ(hero["best_url"], "u");
    EXPECT_EQ(hero["topk"].size(), 10U);

    const Json sent = host.requests("rag").at(0);
    EXPECT_THAT(sent["task_id"].get<std::string>(), testing::StartsWith("local_rag_hero_v2_"));
    EXPECT_EQ(sent["passthrough_data"], R"({"__rag_backend__":"rag","domain":"hero_v2",
        "game_id":"cs2","roi_box":"[1,2,3,4,5]","topk":"5"})"_json);
    EXPECT_EQ(sent["input_image_base64"], "aGVsbG8=");

    const std::pair<std::string, Json> replies[] = {
        {R"({"hits":[{"label":"A"},5,{"label":"B"}]})",
         R"({"name":"A","score":0,"best_url":"","topk":[{"hero_name":"A","score":0}],
             "source":"rpc","type":"hero"})"_json},
        {R"({"hits":[{"score":0.7}]})",
         R"({"name":"Unknown","score":0.7,"best_url":"","topk":[{"hero_name":"Unknown","score":0.7}],
             "source":"rpc","type":"hero"})"_json},
        {R"({"hits":[]})", R"({"name":"Unknown","score":0,"source":"rpc","type":"hero"})"_json},
        {"", R"({"name":"Unknown","score":0,"source":"rpc","type":"hero"})"_json},
    };
    for (const auto& [reply, expected] : replies) {
        answer = reply;
        EXPECT_EQ(call(&IInferenceBackend::RecogHero, step("recog_hero", {})), expected) << reply;
    }

    answer = R"({"hits":[{"label":"Dash","score":0.8}]})";
    EXPECT_EQ(call(&IInferenceBackend::RecogSkill, step("recog_skill", {{"domain", "hero"}})),
              R"({"hero_name":"Unknown","skill_name":"Dash","score":0.8,"source":"rpc",
                  "type":"skill"})"_json);

    answer = std::string(600, 'x');
    call(&IInferenceBackend::RecogHero, step("recog_hero", {}));
    EXPECT_TRUE(logged(m_log, "result_len=600 result=" + std::string(512, 'x') + "...(truncated)"));
}

TEST_F(RemoteBackend, OtherDomainsAskTheAdaptersRetrievalEntry)
{
    std::optional<std::string> answer;
    ScriptedBridge adapter([&](PyEntryId, const Json&) { return answer; });
    m_backend.SetTransportBridge(&adapter);
    m_backend.SetGameModelDir("models/cs2");
    const ScopedVariable limit("GRSDK_VECSVC_LIMIT", "7x");

    answer = R"({"hero_name":"A","topk_results":[]})";
    EXPECT_EQ(
        call(&IInferenceBackend::RecogHero, step("recog_hero", {}, {1, 2, 3, 4})),
        R"({"name":"A","score":0,"best_url":"","topk":[],"source":"rpc","type":"hero"})"_json);
    EXPECT_EQ(adapter.requests(PyEntryId::InferVecsvc).at(0),
              R"({"domain":"hero","game_id":"cs2","game_model_dir":"models/cs2",
                  "image_b64":"aGVsbG8=","limit":7,"roi_box":[1,2,3,4]})"_json);

    const Json skillMiss =
        R"({"hero_name":"Unknown","skill_name":"Unknown","score":0,"source":"rpc","type":"skill"})"_json;
    for (const char* reply : {"{}", "[]", ""}) {
        answer = reply;
        EXPECT_EQ(call(&IInferenceBackend::RecogSkill, step("recog_skill", {})), skillMiss)
            << reply;
    }
    answer = R"({"hero_name":"Ana","skill_name":"Dash","score":0.9})";
    EXPECT_EQ(call(&IInferenceBackend::RecogSkill, step("recog_skill", {}))["skill_name"], "Dash");

    // A domain meant for the host, without a host: the adapter, asked by the retrieval domain and
    // without the game.
    const ScopedVariable rag("GRSDK_RAG_BACKEND", "rag");
    call(&IInferenceBackend::RecogSkill, step("recog_skill", {}));
    const Json sent = adapter.requests(PyEntryId::InferVecsvc).back();
    EXPECT_EQ(sent["domain"], "skill");
    EXPECT_FALSE(sent.contains("game_id"));

    // Without the adapter the fixture answers.
    m_backend.SetTransportBridge(nullptr);
    const ScopedVariable fixture("GRSDK_FIXTURE_VECSVC", R"({"hero_name":"F"})");
    const ScopedVariable vecsvc("GRSDK_RAG_BACKEND", "vecsvc");
    EXPECT_EQ(call(&IInferenceBackend::RecogHero, step("recog_hero", {}))["name"], "F");
}

TEST_F(RemoteBackend, VixStepsOfOneImageMakeOneHostBatch)
{
    const ScopedVariable vix("GRSDK_RAG_BACKEND", "vix");
    const ScopedVariable enabled("GRSDK_RAG_BATCH", "1");
    std::function<std::string(const Json&)> answer;
    ScriptedTransport host(
        [&](const std::string&, const Json& request) { return answer(request); });
    attach(host);
    answer = [](const Json& request) {
        const Json& tasks = request["tasks"];
        return toJsonText(
            {{"results",
              {{{"task_id", tasks[0]["task_id"]}, {"result", "[]"}},
               {{"task_id", tasks[0]["task_id"]}, {"result", R"({"hits":[{"label":"A"}]})"_json}},
               {{"task_id", "nobody"}, {"result", R"({"hits":[{"label":"Z"}]})"}},
               7}}});
    };
    std::string image1(300, 'a');
    std::string image2 = image1;
    image2[150] = 'b';
    const auto heroes =
        batch(&IInferenceBackend::RecogHeroBatch, {step("recog_hero", {}, {1, 2, 3, 4}, image1),
                                                   step("recog_hero", {}, Json::array(), image2)});
    ASSERT_TRUE(heroes);
    EXPECT_EQ((*heroes)["results"][0]["name"], "A");
    EXPECT_EQ((*heroes)["results"][1]["name"], "Unknown");
    const Json sent = host.requests("rag_batch").at(0);
    EXPECT_EQ(sent["input_image_base64"], image1);
    EXPECT_EQ(sent["tasks"][0]["roi_box"], "[1,2,3,4]");
    EXPECT_EQ(sent["tasks"][0]["__rag_backend__"], "vix");
    EXPECT_FALSE(sent["tasks"][1].contains("roi_box"));
    EXPECT_TRUE(logged(m_log, "n=2 hit=1 miss=1"));

    Json otherUrl = step("recog_skill", {});
    otherUrl["image_ref"]["image_url"] = "elsewhere";
    const Json refused[] = {
        {step("recog_skill", {})},
        {step("recog_skill", {}), otherUrl},
        {step("recog_skill", {}), step("recog_skill", {{"domain", "x"}})},
    };
    const ScopedVariable mixed("GRSDK_RAG_BACKEND_BY_DOMAIN", "x=rag");
    for (const Json& crops : refused)
        EXPECT_FALSE(batch(&IInferenceBackend::RecogSkillBatch, crops)) << crops;
    EXPECT_EQ(host.requests("rag_batch").size(), 1U);
}

/// Crop batches need a frame handed over by descriptor: this platform has none, but a host may.
class RemoteCropBatch : public RemoteBackend {
protected:
    void SetUp() override
    {
        m_backend.SetFrameFd(7);
        m_backend.SetTransportBridge(&m_adapter);
        attach(m_host);
    }

    static Json steps(std::size_t count, const std::string& op)
    {
        Json list = Json::array();
        for (std::size_t i = 0; i < count; ++i)
            list.push_back(step(op, {}, {int(i), 0, 4, 4}));
        return list;
    }

    ScopedVariable m_enabled{"GRSDK_SKILL_CROP_BATCH", "1"};
    std::optional<std::string> m_crops;
    ScriptedTransport m_host{[this](const std::string&, const Json& request) {
        if (m_crops)
            return *m_crops;
        Json crops = Json::array();
        for (const Json& roi : request["rois"])
            crops.push_back("crop" + roi["box"].get<std::string>());
        return toJsonText({{"crops", crops}});
    }};
    ScriptedBridge m_adapter{[](PyEntryId, const Json& request) -> std::optional<std::string> {
        const std::string image = request["image_b64"];
        return toJsonText({{"hero_name", image}, {"skill_name", image}, {"score", 1}});
    }};
};

TEST_F(RemoteCropBatch, TheHostCutsEveryBoxAndEachCropIsRecognisedInWindows)
{
    const ScopedVariable inflight("GRSDK_MAX_INFLIGHT", "2");
    const auto skills = batch(&IInferenceBackend::RecogSkillBatch, steps(5, "recog_skill"));
    ASSERT_TRUE(skills);
    ASSERT_EQ((*skills)["results"].size(), 5U);
    EXPECT_EQ((*skills)["results"][3]["skill_name"], "crop[3,0,4,4]");
    EXPECT_EQ(m_host.requests("rag_crop_batch").at(0)["frame_fd"], "7");
    EXPECT_TRUE(logged(m_log, "win=2 hit=5"));
    for (const Json& request : m_adapter.requests(PyEntryId::InferVecsvc))
        EXPECT_FALSE(request.contains("roi_box")) << request;

    // Hero steps come back as hero records.
    const auto heroes = batch(&IInferenceBackend::RecogHeroBatch, steps(2, "recog_hero"));
    ASSERT_TRUE(heroes);
    EXPECT_EQ((*heroes)["results"][1]["type"], "hero");
    EXPECT_EQ((*heroes)["results"][1]["name"], "crop[1,0,4,4]");
}

TEST_F(RemoteCropBatch, AnythingButOneCropPerStepFallsBackToSingleCalls)
{
    Json withoutBox = steps(3, "recog_skill");
    withoutBox[1].erase("roi_box");
    EXPECT_FALSE(batch(&IInferenceBackend::RecogSkillBatch, withoutBox));
    EXPECT_EQ(m_host.calls(), 0U);

    const std::pair<std::string, const char*> replies[] = {
        {"", "crop batch unsupported by host (空串) n=3"},
        {R"({"crops":["a","b"]})", "crop batch 条数不符 n=3 got=2"},
        {R"({"crops":"a"})", "crop batch 条数不符 n=3 got=0"},
        {R"({"crops":["a","",3]})", "crop batch 有框裁剪失败"},
    };
    for (const auto& [reply, warning] : replies) {
        m_crops = reply;
        EXPECT_FALSE(batch(&IInferenceBackend::RecogSkillBatch, steps(3, "recog_skill")));
        EXPECT_TRUE(logged(m_log, warning)) << warning;
    }

    m_crops.reset();
    m_backend.SetFrameFd(kNoFrameFd);
    EXPECT_FALSE(batch(&IInferenceBackend::RecogSkillBatch, steps(3, "recog_skill")));
}

}
}
