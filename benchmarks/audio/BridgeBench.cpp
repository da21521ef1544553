// One 10 ms step of a call's echo canceller: a render frame of the speakers' mix (48 kHz float)
// and a capture frame of the microphone (16 kHz int16, in place, after the stream delay). The
// bridge library is measured beside the bare processor it wraps, configured alike; the bridge
// must stay within 1.1 times the bare step. "allocations" counts heap allocations per step: the
// processor makes about one of its own, and the bridge must add none to it.

#include "BenchSupport.h"
#include "CountingNew.h"
#include "capture_dsp/capture_dsp.h"

#include <modules/audio_processing/include/audio_processing.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

/// The bridge's step beside the bare processor's.
constexpr double kAllowedRatio = 1.1;

constexpr int kCaptureRate = 16000;
constexpr int kRenderRate = 48000;
constexpr int kCaptureFrame = kCaptureRate / 100;
constexpr int kRenderFrame = kRenderRate / 100;
constexpr int kEchoDelayMs = 60;
constexpr int kWarmUpSteps = 300;

/// A far end of noise bursts, and the microphone hearing it 60 ms late and quieter.
struct Room {
    std::vector<float> far;
    std::vector<std::int16_t> near;

    explicit Room(int seconds)
    {
        std::mt19937 random(5);
        std::normal_distribution<float> noise(0.0f, 0.1f);
        far.resize(std::size_t(seconds) * kRenderRate);
        for (std::size_t i = 0; i < far.size(); ++i)
            far[i] = (i % kRenderRate) < kRenderRate * 6 / 10 ? noise(random) : 0.0f;
        near.resize(std::size_t(seconds) * kCaptureRate);
        const std::size_t delay = std::size_t(kEchoDelayMs) * kCaptureRate / 1000;
        for (std::size_t i = delay; i < near.size(); ++i)
            near[i] = std::int16_t(0.5f * far[(i - delay) * 3] * 32767.0f);
    }
};

template <typename Step>
void run(benchmark::State& state, Step step)
{
    const Room room(4);
    const std::size_t steps = room.near.size() / kCaptureFrame;
    std::vector<float> render(kRenderFrame);
    std::vector<std::int16_t> capture(kCaptureFrame);
    std::size_t at = 0;
    auto next = [&] {
        std::copy_n(room.far.begin() + std::ptrdiff_t(at * kRenderFrame), kRenderFrame,
                    render.begin());
        std::copy_n(room.near.begin() + std::ptrdiff_t(at * kCaptureFrame), kCaptureFrame,
                    capture.begin());
        at = (at + 1) % steps;
        step(render.data(), capture.data());
    };
    for (int i = 0; i < kWarmUpSteps; ++i)
        next();
    countingNew = {true, 0};
    for (auto _ : state) {
        next();
        benchmark::DoNotOptimize(capture.data());
    }
    const std::size_t allocations = countingNew.count;
    countingNew = {};
    state.counters["allocations"] =
        benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}

void BareProcessor(benchmark::State& state)
{
    rtc::scoped_refptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessingBuilder().Create());
    webrtc::AudioProcessing::Config config;
    config.pipeline.maximum_internal_processing_rate = 32000;
    config.echo_canceller.enabled = true;
    config.echo_canceller.enforce_high_pass_filtering = true;
    apm->ApplyConfig(config);
    const webrtc::StreamConfig renderStream(kRenderRate, 1);
    const webrtc::StreamConfig captureStream(kCaptureRate, 1);
    run(state, [&](float* render, std::int16_t* capture) {
        apm->ProcessReverseStream(&render, renderStream, renderStream, &render);
        apm->set_stream_delay_ms(kEchoDelayMs);
        apm->ProcessStream(capture, captureStream, captureStream, capture);
    });
}

void Bridge(benchmark::State& state)
{
    ApmBridgeConfig config = ApmBridge_GetDefaultConfig();
    config.echo_canceller_enabled = 1;
    ApmBridge* bridge = ApmBridge_Create(&config);
    run(state, [&](float* render, std::int16_t* capture) {
        ApmBridge_ProcessReverseStream_Float(bridge, &render, kRenderRate, 1, kRenderRate, 1,
                                             &render);
        ApmBridge_SetStreamDelayMs(bridge, kEchoDelayMs);
        ApmBridge_ProcessStream_Int16(bridge, capture, kCaptureRate, 1, kCaptureRate, 1, capture);
    });
    ApmBridge_Destroy(bridge);
}

}

BENCHMARK(BareProcessor)->Unit(benchmark::kMicrosecond);
BENCHMARK(Bridge)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("Bridge", "BareProcessor", kAllowedRatio);
    benchmark::Shutdown();
    return 0;
}
