#include "Fixtures.h"

#include "sightkit/backends/DispatchPlan.h"

#include <gmock/gmock.h>

#include <condition_variable>
#include <stdexcept>

namespace grsdk::fixtures {
namespace {

using testing::ElementsAre;

class Dispatch : public testing::Test {
protected:
    static Json run(IInferenceBackend& backend, const std::string& plan)
    {
        return Json::parse(taskdisp::DispatchPlan(backend, plan, R"({"game_id":"g"})"));
    }

    /// The entries of a plan whose nodes each say in "reply" what the back-end answers.
    Json entriesOf(const std::string& nodes)
    {
        return run(m_echo, R"({"nodes":)" + nodes + "}")["recog_results"];
    }

    static std::vector<std::string> idsWhere(const Json& entries, const char* flag)
    {
        std::vector<std::string> ids;
        for (const Json& entry : entries) {
            if (entry.contains(flag))
                ids.push_back(entry["node_id"]);
        }
        return ids;
    }

    ScriptedBackend m_echo{[](const std::string&, const Json& request) {
        return jsonMember(jsonMember(request, "task"), "reply");
    }};
    LogLines m_log;
};

TEST_F(Dispatch, ANodeSendsItsCropAndGetsADescribedEntry)
{
    const Json node = R"({"op":"recog_hero","type":"t","crop_id":7,"roi":"left",
        "params":{"roi":[1,2,3,4],"class_name":"c"},
        "reply":{"type":"hero","name":"Ana","score":0.5}})"_json;
    EXPECT_EQ(entriesOf("[5," + node.dump() + "]"), R"([{"node_id":"n0","op":"recog_hero",
        "task_type":"t","crop_id":7,"roi":"left","roi_box":[1,2,3,4],"class_name":"c","hit":true,
        "type":"hero","name":"Ana","hero_name":"Ana","score":0.5}])"_json);

    Json request = R"({"crop_id":7,"roi":"left","roi_box":[1,2,3,4],"game_id":"g",
        "image_ref":{"game_id":"g"}})"_json;
    request["task"] = node;
    EXPECT_EQ(m_echo.requests["hero"].at(0), request);
}

TEST_F(Dispatch, AHitNeedsATextOrAKnownNameWithAScore)
{
    const std::pair<std::string, bool> cases[] = {
        {R"({"text":"x"})", true},
        {R"({"text":"x","hit":false})", false},
        {R"({"text":"x","error":null})", false},
        {R"({"skill_name":"Dash","score":1})", true},
        {R"({"name":"Unknown","score":0.9})", false},
        {R"({"name":"Ana","score":0})", false},
        {"null", false},
        {"[1]", false},
    };
    for (const auto& [reply, hit] : cases)
        EXPECT_EQ(entriesOf(R"([{"reply":)" + reply + "}]")[0]["hit"], hit) << reply;
}

TEST_F(Dispatch, NodesWaitForEarlierOnesAndSkippedOnesComeLast)
{
    const Json entries = entriesOf(R"([
        {"id":"afterSkip","depends_on":["empty",7]},
        {"id":"empty","depends_on":["a"],"run_if":{"node":"a","result":"empty"}},
        {"id":"ifSkipped","depends_on":["empty"],"run_if":{"node":"empty"}},
        {"id":"low","depends_on":["a"],"run_if":{"node":"a","result":"score_lt: 0.3x"}},
        {"id":"unread","depends_on":["a"],"run_if":{"node":"a","result":"score_lt:x"}},
        {"id":"orphan","depends_on":["nobody"]},
        {"id":"a","reply":{"text":"x","score":0.2}}])");
    EXPECT_THAT(idsWhere(entries, "node_id"),
                ElementsAre("a", "low", "afterSkip", "empty", "ifSkipped", "unread"));
    EXPECT_THAT(idsWhere(entries, "skipped"), ElementsAre("empty", "ifSkipped", "unread"));
}

TEST_F(Dispatch, OnlyRacersAfterTheFirstHitLose)
{
    const Json entries = entriesOf(R"([{"mode":"race:r"}, {"mode":"race:r","reply":{"text":"x"}},
        {"mode":"race:r","op":"recog_skill"}, {"mode":"race:other"}, {"mode":"parallel_group:r"},
        {"mode":"race:r","depends_on":["n0"]}])");
    EXPECT_THAT(idsWhere(entries, "raced_out"), ElementsAre("n2"));
}

TEST_F(Dispatch, OneKindTravelsAsABatchAndABadBatchFallsBack)
{
    const std::string plan = R"({"nodes":[{"op":"recog_hero"},
        {"op":"recog_hero","params":{"domain":"other"}}, {"op":"recog_hero"}]})";
    for (const bool complete : {true, false}) {
        ScriptedBackend backend([&](const std::string& operation, const Json&) {
            if (operation == "hero")
                return R"({"name":"single"})"_json;
            return complete ? R"({"results":[{"name":"a"},{"name":"b"}]})"_json
                            : R"({"results":[{}]})"_json;
        });
        EXPECT_EQ(run(backend, plan)["recog_results"][2]["name"], complete ? "b" : "single");
        EXPECT_EQ(backend.requests["heroes"].size(), 1u);
        EXPECT_EQ(backend.requests["hero"].size(), complete ? 1u : 3u);
        EXPECT_THAT(m_log.all().back(),
                    testing::ContainsRegex(std::string("cap=4 groups=2 .* recog_hero n=2 batch=")
                                           + (complete ? "1" : "0")));
    }
}

TEST_F(Dispatch, CallsOverlapUpToTheCapAndNoFurther)
{
    Json plan;
    for (int i = 0; i < 12; ++i)
        plan["nodes"].push_back({{"op", i % 2 ? "recog_skill" : "recog_text"}});

    const std::pair<const char*, int> cases[] = {{"1", 1}, {"2x", 2}, {"x2", 4}, {"0", 12}};
    for (const auto& [setting, cap] : cases) {
        const ScopedVariable variable("GRSDK_MAX_INFLIGHT", setting);
        std::mutex mutex;
        std::condition_variable changed;
        int running = 0;
        int peak = 0;
        ScriptedBackend backend([&](const std::string&, const Json&) {
            std::unique_lock lock(mutex);
            peak = std::max(peak, ++running);
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(15), [&] { return peak >= cap; });
            // Lingers, so that a call beyond the cap would be seen.
            changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return peak > cap; });
            --running;
            return Json::object();
        });
        EXPECT_EQ(run(backend, plan.dump())["recog_results"].size(), 12u);
        EXPECT_EQ(peak, cap) << setting;
    }
}

TEST_F(Dispatch, AThrowingCallFreesItsSlotAndReachesTheCaller)
{
    const ScopedVariable variable("GRSDK_MAX_INFLIGHT", "1");
    ScriptedBackend backend(
        [](const std::string&, const Json&) -> Json { throw std::runtime_error("broken"); });
    EXPECT_THROW(run(backend, R"({"nodes":[{},{"op":"recog_skill"},{"op":"yolo_detect"}]})"),
                 std::runtime_error);
    EXPECT_EQ(backend.requests.size(), 3u);
}

TEST_F(Dispatch, TheFlatFormKnowsNeitherHitsNorDetection)
{
    EXPECT_EQ(run(m_echo, R"({"nodes":[],"tasks":[{"op":"yolo_detect","crop_id":1}]})"),
              R"({"source":"stub","recog_results":[
                  {"op":"yolo_detect","crop_id":1,"task_type":"","error":"text refused"}]})"_json);
}

TEST_F(Dispatch, MutatedPlansAlwaysGiveADocument)
{
    const std::string plan = R"({"nodes":[{"id":"a","op":"recog_hero","mode":"race:1","params":
        {"roi":[1,2,3,4]}},{"depends_on":["a"],"run_if":{"node":"a","result":"score_lt:1"}}]})";
    StubInferBackend stub;
    forEachMutation(plan, 1500, [&](const std::string& damaged) {
        EXPECT_TRUE(run(stub, damaged)["recog_results"].is_array());
    });
}

}
}
