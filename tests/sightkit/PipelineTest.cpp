#include "Fixtures.h"

#include "sightkit/api/GrsdkError.h"
#include "sightkit/pipeline/Recognition.h"
#include "sightkit/pipeline/StageTexts.h"

#include <gmock/gmock.h>

#include <thread>

namespace grsdk::fixtures {
namespace {

using testing::ElementsAre;

constexpr char kRequest[] = R"({"game_id":"cs2","version":"1.2"})";
constexpr ImageSize kFrameSize{1280, 720};

class Pipeline : public PythonTest {
protected:
    void start(const std::string& kind = "source")
    {
        m_runtime = std::make_unique<GrsdkRuntime>(
            R"({"side":"test","py_mode":"embedded","pycode_debug":false})");
        m_backend = new ScriptedBackend([this](const std::string& operation, const Json& request) {
            const Json& task = jsonMember(request, "task");
            const std::string mode = jsonGetString(jsonMember(task, "params"), "ocr_mode");
            if (operation == m_throwing || jsonGetString(task, "roi") + '/' + mode == m_throwing)
                throw std::runtime_error("bad \xFF label");
            return jsonMember(m_answers, operation + (mode == "rec_only" ? "_line" : ""));
        });
        m_runtime->backend.reset(m_backend);
        loadBundles(kind);
    }

    void loadBundles(const std::string& kind)
    {
        m_runtime->loadEncryptedBundle(packedBundle(kind + "/common.gcm"),
                                       packedBundle(kind + "/cs2.gcm"), packedKey());
    }

    Json recognize(const std::string& request = kRequest)
    {
        const auto [status, text] =
            runRecognitionPipeline(*m_runtime, request, m_frame, kFrameSize);
        Json result = Json::parse(text);
        EXPECT_EQ(status, result.value("/error/code"_json_pointer, 0));
        EXPECT_EQ(m_backend->frame, nullptr);
        return result;
    }

    static std::vector<std::string> stagesOf(const Json& result)
    {
        std::vector<std::string> stages;
        for (const Json& timing : result["usage"]["timings"])
            stages.push_back(timing["stage"]);
        return stages;
    }

    Json m_answers = R"({
        "detect": {"detections": [
            {"bbox":[10,20,110,120],"class_name":"hero","confidence":0.9},
            {"bbox":[200,600,260,660],"class_id":1,"confidence":0.8},
            {"bbox":[900,650,1000,690],"class_name":"counter","confidence":0.7},
            {"bbox":[5,5,5,50],"class_name":"hero","confidence":0.9},
            {"bbox":[0,0,50,50],"class_name":"hero","confidence":0.3}]},
        "hero": {"type":"hero","name":"安娜","score":0.75},
        "skill": {"type":"skill","hero_name":"安娜","skill_name":"Dash","score":0.5},
        "text_line": {"text":"x 42"},
        "text": {"text":"1:05"}})"_json;
    std::string m_throwing;
    std::vector<std::uint8_t> m_frame = std::vector<std::uint8_t>(1280 * 720 * 4);
    std::unique_ptr<GrsdkRuntime> m_runtime;
    ScriptedBackend* m_backend = nullptr;
};

TEST_F(Pipeline, AnEncryptedAdapterReadsAFrameInSevenStages)
{
    for (const char* kind : {"compiled", "source"}) {
        start(kind);
        const Json result = recognize();
        EXPECT_EQ(result["fields"], R"({
            "heroes": [{"name":"安娜","score":0.75,"bbox":[10,20,110,120]}],
            "skills": [{"hero_name":"安娜","skill_name":"Dash","score":0.5,
                        "bbox":[200,600,260,660]}],
            "counters": [{"text":"42","bbox":[900,650,1000,690]}],
            "clock": [{"text":"1:05","bbox":[512,0,768,72]}]})"_json);
        EXPECT_EQ(result["detections"].size(), 3u);
        EXPECT_EQ(m_backend->requests["hero"].at(0)["roi_box"], Json({10, 20, 100, 100}));
        EXPECT_THAT(stagesOf(result),
                    ElementsAre("route", "yolo", "plan_crops", "decide_recog_tasks", "run_tasks",
                                "assemble", "build_output"));
        EXPECT_THAT(result["usage"]["task_id"].get<std::string>(),
                    testing::MatchesRegex("[0-9a-f]{8}-.{4}-4.{3}-[89ab].{3}-[0-9a-f]{12}"));
    }
}

TEST_F(Pipeline, DecryptedCodeIsNeverWrittenToAFile)
{
    python(R"(
import os, sys
sys.written = answer = []
def watch(event, arguments):
    if event == "open" and arguments[2] & (os.O_WRONLY | os.O_RDWR):
        answer.append(arguments[0])
sys.addaudithook(watch)
)");
    start();
    EXPECT_TRUE(recognize()["ok"]);
    EXPECT_EQ(python("import sys\nanswer = sys.written"), "[]");
}

TEST_F(Pipeline, AMissIsRetriedInExactlyOneFollowUp)
{
    start();
    m_answers["text_line"]["text"] = "";
    EXPECT_EQ(recognize()["fields"]["counters"][0]["text"], "1");

    m_answers["text"]["text"] = "";
    const Json result = recognize();
    EXPECT_EQ(result["fields"]["counters"], Json::array());
    EXPECT_EQ(result["fields"]["heroes"].size(), 1u);
    EXPECT_THAT(stagesOf(result), testing::Contains("followup").Times(1));
}

TEST_F(Pipeline, AFollowUpThatThrowsKeepsTheFirstPass)
{
    start();
    m_answers["text_line"]["text"] = "";
    m_throwing = "counter/det_rec"; // only the retry of the counter reads it so
    const Json result = recognize();
    EXPECT_TRUE(result["ok"]);
    EXPECT_EQ(result["fields"]["counters"], Json::array());
    EXPECT_EQ(result["fields"]["clock"][0]["text"], "1:05");
    EXPECT_THAT(stagesOf(result), testing::Contains("followup").Times(1));
    EXPECT_THAT(m_log.all(), testing::Contains(testing::HasSubstr(
                                 "followup run_tasks failed (keep first pass): bad")));
}

TEST_F(Pipeline, DetectionsInTheRequestReplaceTheDetector)
{
    start();
    Json request = Json::parse(kRequest);
    request["detections"] = R"([{"bbox":[1,2,3,4],"class_name":"hero"}])"_json;
    const Json result = recognize(request.dump());
    EXPECT_EQ(result["fields"]["heroes"][0]["bbox"], Json({1, 2, 3, 4}));
    EXPECT_THAT(stagesOf(result), testing::Not(testing::Contains("yolo")));
}

TEST_F(Pipeline, FailuresNameTheirStageAndReleaseTheFrame)
{
    start();
    EXPECT_EQ(recognize("{}")["error"]["stage"], "version");
    EXPECT_EQ(recognize(R"({"game_id":"cs2","version":"0.0.0"})")["error"],
              R"({"code":3,"stage":"route","msg":"version not loaded: cs2:0.0.0"})"_json);
    EXPECT_EQ(recognize(R"({"side":"stub","version":"1"})")["error"],
              R"({"code":1,"stage":"image",
                  "msg":"BindBgraFrame not supported by this backend"})"_json);

    m_throwing = "skill";
    const Json result = recognize();
    EXPECT_EQ(result["error"],
              R"({"code":3,"stage":"run_tasks:stub","msg":"bad \uFFFD label"})"_json);
    EXPECT_EQ(stagesOf(result).back(), "run_tasks");
    EXPECT_EQ(python("import grsdk_frame\nanswer = grsdk_frame.take_frame_bgra()"), "None");

    m_answers.erase("detect");
    EXPECT_EQ(recognize()["error"]["stage"], "yolo:stub");
}

TEST_F(Pipeline, AVersionWhoseModelsFailIsUnloadedAgain)
{
    start();
    m_runtime->backend = std::make_unique<StubInferBackend>();
    EXPECT_THROW(loadBundles("source"), GrsdkError);
    EXPECT_EQ(Json::parse(m_runtime->listGames())["games"], Json::array());
}

TEST_F(Pipeline, RepeatedLivesOnChangingThreadsLeaveNothingInTheInterpreter)
{
    const auto blocksAfter = [this](int lives) {
        for (int i = 0; i < lives; ++i) {
            std::thread([this] { start(); }).join();
            std::thread([this] { EXPECT_TRUE(recognize()["ok"]); }).join();
            m_runtime.reset();
        }
        return std::stoi(python("import gc, sys\nsys._clear_internal_caches()\ngc.collect()\n"
                                "answer = sys.getallocatedblocks()"));
    };
    const int settled = blocksAfter(5);
    constexpr int lives = 60;
    EXPECT_LT(blocksAfter(lives) - settled, lives);
}

TEST_F(Pipeline, MutatedRequestsGiveAResultOrAnError)
{
    start();
    const std::string request = R"({"game_id":"cs2","version":"1.2","image_base64":"data:,R0lG",
        "detections":[{"bbox":[1,2,3e9,4],"class_id":0,"confidence":1}],"config":{"rpc":{}}})";
    forEachMutation(request, 800, [&](const std::string& damaged) {
        requestImageSize(damaged);
        EXPECT_TRUE(recognize(damaged)["ok"].is_boolean());
    });
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_EQ(recognize(R"({"version":)" + deep + "}")["error"]["stage"], "version");
}

TEST(StageTexts, ServerRequestsCarryTheirTargets)
{
    EXPECT_EQ(passthroughWithTargets(R"({"passthrough_data":{"own":1},
                  "config":{"rpc":{"ocr_target":"mine","timeout_ms":5,"detect_target":null}}})"_json,
                                     R"({"detect_target":"d","ocr_target":"o"})"),
              R"({"own":1,"__detect_target__":"d","__ocr_target__":"mine",
                  "__timeout_ms__":"5"})"_json);
}

TEST(StageTexts, TheAdaptersOwnTimingsJoinTheUsage)
{
    StageTimings timings;
    timings.add("route", 1);
    const std::string output = takeAdapterTimings(
        R"({"a":1,"_stage_timings":[{"stage":"own","ms":2.5},{"stage":3},7]})", timings);
    EXPECT_EQ(attachUsage(output, "t", timings),
              R"({"a":1,"usage":{"task_id":"t","timings":[{"ms":1.0,"stage":"route"},)"
              R"({"ms":2.5,"stage":"own"}],"total_ms":3.5}})");
    EXPECT_EQ(Json::parse(attachUsage("plain", "t", {}))["result"], "plain");
}

TEST(StageTexts, ImagesStayOutOfTheLog)
{
    const std::string small = R"({ "image_base64": ")" + std::string(64, 'A') + "\"}";
    EXPECT_EQ(redactImagesForLog(small), small);
    EXPECT_EQ(redactImagesForLog(R"({"raw_data":")" + std::string(65, 'A') + "\"}"),
              R"({"raw_data":"<base64 len=65>"})");
}

}
}
