#include "Fixtures.h"
#include "TestPaths.h"

#include "sightkit/backends/factory/BackendFactory.h"
#include "sightkit/backends/tracing/TracingBackend.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <thread>

namespace grsdk {
namespace {

using fixtures::LogLines;
using fixtures::ScopedVariable;
using fixtures::ScriptedBackend;

std::vector<Json> traceLines(const std::filesystem::path& file)
{
    std::vector<Json> lines;
    std::istringstream text(test::readFile(file).value_or(""));
    for (std::string line; std::getline(text, line);)
        lines.push_back(Json::parse(line));
    return lines;
}

/// A writer of its own on a file of this test, and a back-end that it traces.
class Tracing : public testing::Test {
protected:
    void SetUp() override
    {
        // The cases before this one traced into the same file.
        std::filesystem::remove(m_file);
        m_writer.open();
    }

    std::unique_ptr<TracingBackend> traced(ScriptedBackend::Answer answer)
    {
        return std::make_unique<TracingBackend>(
            std::make_unique<ScriptedBackend>(std::move(answer)), m_writer);
    }

    std::filesystem::path m_file = test::scratchFolder() / "trace.jsonl";
    ScopedVariable m_path{"GRSDK_TRACE_JSONL", m_file.string()};
    TraceWriter m_writer;
};

TEST(TracingOff, BackEndsRunBareWithoutAFileThatOpens)
{
    LogLines log;
    EXPECT_STREQ(makeInferenceBackend("client")->Name(), "local");
    EXPECT_EQ(dynamic_cast<TracingBackend*>(makeInferenceBackend("server").get()), nullptr);

    const ScopedVariable empty("GRSDK_TRACE_JSONL", "");
    EXPECT_EQ(dynamic_cast<TracingBackend*>(makeInferenceBackend("rpc").get()), nullptr);
    const ScopedVariable missing("GRSDK_TRACE_JSONL", "/absent/folder/trace.jsonl");
    EXPECT_EQ(dynamic_cast<TracingBackend*>(makeInferenceBackend("stub").get()), nullptr);
    EXPECT_THAT(log.all(),
                testing::Contains("trace: cannot open trace file: /absent/folder/trace.jsonl"));
}

TEST(TracingOn, EveryBackEndMadeAfterTheFileOpensIsWrappedUnderItsSide)
{
    LogLines log;
    const auto file = test::scratchFolder() / "made.jsonl";
    const ScopedVariable path("GRSDK_TRACE_JSONL", file.string());
    const std::pair<const char*, const char*> sides[] = {
        {"client", "client"}, {"server", "server"}, {"anything", "stub"}};
    for (const auto& [name, side] : sides) {
        const auto backend = makeInferenceBackend(name);
        const auto* tracing = dynamic_cast<TracingBackend*>(backend.get());
        ASSERT_NE(tracing, nullptr) << name;
        EXPECT_EQ(tracing->side(), side);
    }
    EXPECT_THAT(log.all(), testing::Contains("trace: model trace enabled -> " + file.string()));
}

TEST_F(Tracing, ACallLeavesOneLineWithItsRequestReplyAndOutcome)
{
    const auto backend = traced([](const std::string&, const Json& request) -> Json {
        if (request.contains("fail"))
            return nullptr;
        return {{"detections", Json::array()}, {"image", std::string(100000, 'i')}};
    });
    const ScopedVariable label("GRSDK_TRACE_IMAGE", "frame-1.png");
    std::string reply;
    std::string error;
    EXPECT_TRUE(backend->Detect(R"({"image_base64":")" + std::string(100000, 'b') + R"(","k":1})",
                                &reply, &error));
    EXPECT_FALSE(backend->RecogHero(R"({"fail":1})", &reply, &error));
    EXPECT_FALSE(backend->RecogSkill(R"({"fail":1})", &reply, nullptr));
    EXPECT_EQ(std::string(backend->Name()), "stub");

    const auto lines = traceLines(m_file);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0]["input"], R"({"image_base64":"<100000 chars>","k":1})"_json);
    EXPECT_EQ(lines[0]["output"], R"({"detections":[],"image":"<100000 chars>"})"_json);
    EXPECT_EQ(lines[0]["ok"], true);
    EXPECT_EQ(lines[0]["error"], "");
    EXPECT_EQ(lines[0]["model"], "detect");
    EXPECT_EQ(lines[0]["stage"], "model");
    EXPECT_EQ(lines[0]["side"], "stub");
    EXPECT_EQ(lines[0]["image"], "frame-1.png");
    EXPECT_THAT(
        lines[0]["ts"].get<std::string>(),
        testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}"));
    EXPECT_TRUE(lines[0]["cost_ms"].is_number_integer());
    EXPECT_EQ(lines[1]["model"], "hero");
    EXPECT_EQ(lines[1]["ok"], false);
    EXPECT_EQ(lines[1]["error"], "hero refused");
    EXPECT_EQ(lines[2]["error"], "");
}

TEST_F(Tracing, TextsAreRecordedAsJsonAsTextsOrAsTheirLength)
{
    const struct {
        std::string text;
        Json recorded;
    } cases[] = {
        {"", nullptr},
        {"null", nullptr},
        {"[1,\"x\"]", Json::parse("[1,\"x\"]")},
        {std::string(512, 'n'), std::string(512, 'n')},
        {std::string(600, 'n'), "<600 chars>"},
        {"{\"deep\":" + std::string(200, '[') + std::string(200, ']') + "}",
         "{\"deep\":" + std::string(200, '[') + std::string(200, ']') + "}"},
    };
    for (const auto& [text, recorded] : cases)
        EXPECT_EQ(traceJsonValue(text), recorded) << text.substr(0, 40);

    m_writer.write("s", "", "model", "m", true, 2.5, "", "", "");
    m_writer.write("s", "", "model", "m", true, 2.49, "", "", "");
    const auto lines = traceLines(m_file);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0]["cost_ms"], 3);
    EXPECT_EQ(lines[1]["cost_ms"], 2);
    EXPECT_EQ(lines[0]["input"], nullptr);
}

TEST_F(Tracing, AThrowingCallStillLeavesItsLineAndTheExceptionGoesOn)
{
    const auto backend =
        traced([](const std::string&, const Json&) -> Json { throw std::runtime_error("broken"); });
    std::string reply;
    EXPECT_THROW(backend->RecogText("{}", &reply, nullptr), std::runtime_error);
    const auto lines = traceLines(m_file);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0]["ok"], false);
    EXPECT_EQ(lines[0]["output"], nullptr);
    EXPECT_EQ(lines[0]["error"], "(no finish call)");
}

TEST_F(Tracing, APlanIsOneLineAndCallsFromManyThreadsNeverInterleave)
{
    const auto backend = traced(
        [](const std::string&, const Json&) -> Json { return {{"text", std::string(400, 't')}}; });
    std::string reply;
    EXPECT_TRUE(backend->RunTasks(R"({"tasks":[{"op":"recog_text"},{"op":"recog_hero"}]})", "{}",
                                  &reply, nullptr));
    ASSERT_EQ(traceLines(m_file).size(), 1U);
    EXPECT_EQ(traceLines(m_file)[0]["model"], "tasks");
    EXPECT_EQ(traceLines(m_file)[0]["input"]["tasks"].size(), 2U);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                std::string own;
                backend->RecogText("{}", &own, nullptr);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(traceLines(m_file).size(), 101U);
}

TEST_F(Tracing, TheLabelIsReadAtEachCall)
{
    const auto backend = traced([](const std::string&, const Json&) -> Json { return {}; });
    std::string reply;
    for (const char* label : {"a.png", "b.png"}) {
        const ScopedVariable scoped("GRSDK_TRACE_IMAGE", label);
        backend->RecogSkill("{}", &reply, nullptr);
    }
    backend->RecogSkill("{}", &reply, nullptr);
    const auto lines = traceLines(m_file);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0]["image"], "a.png");
    EXPECT_EQ(lines[1]["image"], "b.png");
    EXPECT_EQ(lines[2]["image"], "");
}

}
}
