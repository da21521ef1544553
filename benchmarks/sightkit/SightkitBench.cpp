#include "BenchSupport.h"
#include "platform/SharedLibrary.h"
#include "sightkit/backends/StubInferBackend.h"
#include "sightkit/engines/OperationResults.h"
#include "sightkit/engines/net/NeuralNet.h"
#include "sightkit/log/Log.h"
#include "sightkit/pipeline/Recognition.h"
#include "support/BuildFolders.h"
#include <filesystem>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace grsdk;

namespace {

/// A frame's cost beside the recogniser's own work, and the library's load.
constexpr double kFrameOverheadMs = 3;
constexpr double kLibraryLoadMs = 30;
/// ncnn's time for a network against OpenCV's DNN module on the same input.
constexpr double kNcnnAllowedRatio = 1.0;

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

/// One of the networks that the tests recognise their frame with, and an input of the size that
/// its engine gives it.
struct Network {
    const char* name;
    const char* file;
    int channels;
    int height;
    int width;
};

constexpr Network kNetworks[] = {
    {"detector", "models/yolo", 3, 640, 640},
    {"embedder", "models/rag", 3, 224, 224},
    {"text_map", "common_models/ocr_det", 3, 96, 256},
    {"line_reader", "common_models/ocr_rec", 3, 48, 160},
    // Random weights of a real network's size, for the executors' speed alone.
    {"backbone", "timing/backbone", 3, 320, 320},
};

struct Executor {
    const char* name;
    std::function<std::unique_ptr<NeuralNet>()> make;
};

std::vector<Executor> executors()
{
    std::vector<Executor> found{{"opencv", makeOpenCvNet}};
#ifdef GRSDK_NETS_ON_NCNN
    found.insert(found.begin(), {"ncnn", makeNeuralNet});
#endif
    return found;
}

/// Feeds the same input to one network on one executor, on the processor.
void inference(benchmark::State& state, const Executor& executor, const Network& network)
{
    const std::filesystem::path stem = std::filesystem::path(SIGHTKIT_BENCH_MODELS) / network.file;
    const std::unique_ptr<NeuralNet> net = executor.make();
    if (!net->loadFiles(stem.string() + ".ncnn.param", stem.string() + ".ncnn.bin", false))
        return state.SkipWithError(("the network did not load: " + net->loadError()).c_str());
    Tensor input{3, network.channels, network.height, network.width, {}};
    input.values.resize(std::size_t(network.channels) * network.height * network.width);
    for (std::size_t i = 0; i < input.values.size(); ++i)
        input.values[i] = float((i * 2654435761U) % 256) / 255.0F;
    Tensor output;
    for (auto _ : state) {
        if (!net->run(input, "in0", "out0", &output))
            return state.SkipWithError("the network did not run");
        benchmark::DoNotOptimize(output.values.data());
    }
}

void registerInference()
{
    for (const Executor& executor : executors())
        for (const Network& network : kNetworks)
            benchmark::RegisterBenchmark(std::string("inference/") + network.name + "/"
                                             + executor.name,
                                         [executor, network](benchmark::State& state) {
                                             inference(state, executor, network);
                                         })
                ->Unit(benchmark::kMicrosecond)
                ->MeasureProcessCPUTime()
                ->UseRealTime();
}

}
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    registerInference();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printWithin("frameOverhead/process_time/real_time", kFrameOverheadMs);
    reporter.printWithin("libraryLoad/iterations:20/manual_time", kLibraryLoadMs);
#ifdef GRSDK_NETS_ON_NCNN
    // ncnn runs the networks wherever it is found, so it must be at least as fast as the
    // executor that stands in for it.
    for (const Network& network : kNetworks) {
        const std::string row = std::string("inference/") + network.name;
        reporter.printRatio(row + "/ncnn/process_time/real_time",
                            row + "/opencv/process_time/real_time", kNcnnAllowedRatio);
    }
#else
    std::printf("ncnn is absent from this build (Debian does not package it): the networks were "
                "timed on OpenCV's DNN module alone, and ncnn's verdict against it (at most "
                "%.2f) needs a build with ncnn\n",
                kNcnnAllowedRatio);
#endif
    benchmark::Shutdown();
    return 0;
}
