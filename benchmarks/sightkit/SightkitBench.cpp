#include "BenchSupport.h"
#include "platform/SharedLibrary.h"
#include "sightkit/backends/OperationResults.h"
#include "sightkit/backends/StubInferBackend.h"
#include "sightkit/log/Log.h"
#include "sightkit/pipeline/Recognition.h"
#include "support/BuildFolders.h"
#include <filesystem>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

using namespace grsdk;

namespace {

/// A frame's cost beside the recogniser's own work, and the library's load.
constexpr double kFrameOverheadMs = 3;
constexpr double kLibraryLoadMs = 30;

constexpr ImageSize kFrameSize{1920, 1080};
constexpr std::size_t kFrameBytes = std::size_t{4} * kFrameSize.width * kFrameSize.height;

/// Answers at once with a busy screen, so that what is measured is everything but inference.
class InstantBackend : public StubInferBackend {
public:
    bool Detect(const std::string&, std::string* reply, std::string*) override
    {
        constexpr int objects = 12;
        const char* classes[] = {"hero", "skill", "counter"};
        std::vector<Detection> found;
        for (int i = 0; i < objects; ++i)
            found.push_back({i % 3, classes[i % 3], 0.9F, {i * 100, 100, i * 100 + 80, 180}});
        return answer(detectResult(found, Name()), reply);
    }

    bool RecogText(const std::string&, std::string* reply, std::string*) override
    {
        return answer(textResult({"42", {{"42", 0.9F, 1, 2, 30, 20, true}}}, Name()), reply);
    }

    bool RecogHero(const std::string&, std::string* reply, std::string*) override
    {
        return answer(heroResult({"Ana", 0.9F, {{"Ana", 0.9F}, {"Bo", 0.4F}}}, Name()), reply);
    }

    bool RecogSkill(const std::string&, std::string* reply, std::string*) override
    {
        return answer(skillResult({"Ana", "Dash", 0.9F}, Name()), reply);
    }

    bool BindBgraFrame(const std::uint8_t*, int, int, std::size_t, std::string*) override
    {
        return true;
    }

private:
    static bool answer(const Json& result, std::string* reply)
    {
        *reply = toJsonText(result);
        return true;
    }
};

void frameOverhead(benchmark::State& state)
{
    setLogSink([](int, const char*, const char*, void*) {}, nullptr);
    const auto python = test::sourceFolder() / "src/sightkit/python";
    GrsdkRuntime runtime(toJsonText(
        {{"side", "stub"}, {"py_mode", "embedded"}, {"adapter_dir", python / "adapters"}}));
    runtime.backend = std::make_unique<InstantBackend>();
    runtime.loadPycode("cs2:1", python / "games/cs2");

    const std::vector<std::uint8_t> frame(kFrameBytes);
    const std::string request = R"({"game_id":"cs2","version":"1"})";
    for (auto _ : state) {
        if (runRecognitionPipeline(runtime, request, frame, kFrameSize).status != GRSDK_OK)
            return state.SkipWithError("recognition failed");
    }
    state.SetLabel("13 crops");
}
BENCHMARK(frameOverhead)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void frameCopy(benchmark::State& state)
{
    const std::vector<std::uint8_t> frame(kFrameBytes, 1);
    std::vector<std::uint8_t> copy(kFrameBytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memcpy(copy.data(), frame.data(), kFrameBytes));
}
BENCHMARK(frameCopy)->Unit(benchmark::kMillisecond);

void libraryLoad(benchmark::State& state)
{
    const auto library =
        test::buildFolder() / "bin" / platform::SharedLibrary::fileName("sightkit");
    const std::filesystem::path probe = SIGHTKIT_LOAD_PROBE;
    const std::string command = "'" + probe.string() + "' '" + library.string() + "'";
    for (auto _ : state) {
        double seconds = 0;
        std::FILE* output = popen(command.c_str(), "r");
        const bool measured = output && std::fscanf(output, "%lf", &seconds) == 1;
        if (!output || pclose(output) != 0 || !measured)
            return state.SkipWithError("the library did not load");
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(libraryLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printWithin("frameOverhead/process_time/real_time", kFrameOverheadMs);
    reporter.printWithin("libraryLoad/iterations:20/manual_time", kLibraryLoadMs);
    benchmark::Shutdown();
    return 0;
}
