// One 10 ms step of a call's echo canceller: a render frame of the speakers' mix (48 kHz float)
// and a capture frame of the microphone (16 kHz int16, in place, after the stream delay). The
// bridge library is measured beside the bare processor it wraps, configured alike; the bridge
// must stay within 1.1 times the bare step. "allocations" counts heap allocations per step: the
// processor makes about one of its own, and the bridge must add none to it.
//
// A busy machine runs the same code slower from one second to the next, so two runs measured one
// after the other compare the load of two moments, not the two steps. Both are therefore measured
// together on one thread, in alternating rounds of steps (each round's first side alternating
// too), and each round is timed by the thread's CPU clock, which leaves out the time the thread
// waited while other programs ran. The measurement happens once, when the first of the two rows
// runs; each row then reports its own side's rounds, a step an iteration (its CPU column shows
// only that report's own cost).

#include "BenchSupport.h"
#include "CountingNew.h"
#include "capture_dsp/capture_dsp.h"

#include <modules/audio_processing/include/audio_processing.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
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
// 5,000 steps a side, in rounds of 50 steps (half a second of audio).
constexpr int kStepsPerRound = 50;
constexpr int kRounds = 100;
constexpr int kStepsASide = kRounds * kStepsPerRound;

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

/// One side of the comparison: its step, its own frames and place in the room, and what its
/// rounds cost.
class Side {
public:
    using Step = std::function<void(float* render, std::int16_t* capture)>;

    Side(const Room& room, Step step)
        : m_room(room)
        , m_step(std::move(step))
    {
    }

    void warmUp()
    {
        for (int i = 0; i < kWarmUpSteps; ++i)
            next();
    }

    void round()
    {
        countingNew = {true, 0};
        const double start = bench::threadSeconds();
        for (int i = 0; i < kStepsPerRound; ++i) {
            next();
            benchmark::DoNotOptimize(m_capture.data());
        }
        stepSeconds.push_back((bench::threadSeconds() - start) / kStepsPerRound);
        allocations += countingNew.count;
        countingNew = {};
    }

    /// The CPU time of one step, by round.
    std::vector<double> stepSeconds;
    std::size_t allocations = 0;

private:
    void next()
    {
        const std::size_t steps = m_room.near.size() / kCaptureFrame;
        std::copy_n(m_room.far.begin() + std::ptrdiff_t(m_at * kRenderFrame), kRenderFrame,
                    m_render.begin());
        std::copy_n(m_room.near.begin() + std::ptrdiff_t(m_at * kCaptureFrame), kCaptureFrame,
                    m_capture.begin());
        m_at = (m_at + 1) % steps;
        m_step(m_render.data(), m_capture.data());
    }

    const Room& m_room;
    Step m_step;
    std::vector<float> m_render = std::vector<float>(kRenderFrame);
    std::vector<std::int16_t> m_capture = std::vector<std::int16_t>(kCaptureFrame);
    std::size_t m_at = 0;
};

struct Measured {
    std::vector<double> stepSeconds;
    double allocationsPerStep = 0;
};

struct Comparison {
    Measured bare;
    Measured bridge;
};

Comparison measureTogether()
{
    const Room room(4);

    rtc::scoped_refptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessingBuilder().Create());
    webrtc::AudioProcessing::Config processorConfig;
    processorConfig.pipeline.maximum_internal_processing_rate = 32000;
    processorConfig.echo_canceller.enabled = true;
    processorConfig.echo_canceller.enforce_high_pass_filtering = true;
    apm->ApplyConfig(processorConfig);
    const webrtc::StreamConfig renderStream(kRenderRate, 1);
    const webrtc::StreamConfig captureStream(kCaptureRate, 1);
    Side bare(room, [&](float* render, std::int16_t* capture) {
        apm->ProcessReverseStream(&render, renderStream, renderStream, &render);
        apm->set_stream_delay_ms(kEchoDelayMs);
        apm->ProcessStream(capture, captureStream, captureStream, capture);
    });

    ApmBridgeConfig bridgeConfig = ApmBridge_GetDefaultConfig();
    bridgeConfig.echo_canceller_enabled = 1;
    const std::unique_ptr<ApmBridge, decltype(&ApmBridge_Destroy)> handle(
        ApmBridge_Create(&bridgeConfig), &ApmBridge_Destroy);
    ApmBridge* bridgeHandle = handle.get();
    Side bridge(room, [bridgeHandle](float* render, std::int16_t* capture) {
        ApmBridge_ProcessReverseStream_Float(bridgeHandle, &render, kRenderRate, 1, kRenderRate, 1,
                                             &render);
        ApmBridge_SetStreamDelayMs(bridgeHandle, kEchoDelayMs);
        ApmBridge_ProcessStream_Int16(bridgeHandle, capture, kCaptureRate, 1, kCaptureRate, 1,
                                      capture);
    });

    bare.warmUp();
    bridge.warmUp();
    for (int round = 0; round < kRounds; ++round) {
        Side& first = round % 2 == 0 ? bare : bridge;
        Side& second = round % 2 == 0 ? bridge : bare;
        first.round();
        second.round();
    }
    const auto measured = [](const Side& side) {
        return Measured{side.stepSeconds, double(side.allocations) / double(kStepsASide)};
    };
    return {measured(bare), measured(bridge)};
}

std::optional<Comparison>& measuredOnce()
{
    static std::optional<Comparison> measured;
    return measured;
}

const Comparison& comparison()
{
    auto& measured = measuredOnce();
    if (!measured)
        measured = measureTogether();
    return *measured;
}

/// Whether a row asked for the comparison: a filter that selects neither row prints no verdict.
bool comparisonMeasured()
{
    return measuredOnce().has_value();
}

double mean(const std::vector<double>& values)
{
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

void report(benchmark::State& state, const Measured& side)
{
    std::size_t step = 0;
    for (auto _ : state)
        state.SetIterationTime(side.stepSeconds[step++ / kStepsPerRound]);
    state.counters["allocations"] = side.allocationsPerStep;
}

void BareProcessor(benchmark::State& state)
{
    report(state, comparison().bare);
}

void Bridge(benchmark::State& state)
{
    report(state, comparison().bridge);
}

}

BENCHMARK(BareProcessor)->Iterations(kStepsASide)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Bridge)->Iterations(kStepsASide)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The rows' own names carry their iteration count; the verdict keeps the plain ones.
    if (comparisonMeasured())
        bench::printValueRatio("Bridge", mean(comparison().bridge.stepSeconds), "BareProcessor",
                               mean(comparison().bare.stepSeconds), kAllowedRatio);
    benchmark::Shutdown();
    return 0;
}
