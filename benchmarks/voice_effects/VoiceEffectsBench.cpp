// The voice effects against the clock, and the pitch shift beside other pitch shifters on the same
// work: a phase vocoder library in its faster and its finer engine, and a time-domain one.
// "real_time_factor" is processing time over audio time: below 1 keeps up with the microphone.
// "allocations" counts heap allocations per chunk, which must stay at zero once the first chunk has
// sized the buffers.

#include "BenchSupport.h"
#include "CountingNew.h"
#include "voicechanger/engine/VoiceEffectChain.h"
#include "voicechanger/engine/VoiceEffectEngine.h"
#include "voicechanger/engine/VoiceStretcher.h"

#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <span>
#include <utility>
#include <vector>

namespace {

using lumiaro::kVoicePresets;

std::vector<float> voiceLike(int rate, int samples)
{
    std::mt19937 random(99);
    std::normal_distribution<float> breath(0.0f, 0.01f);
    std::vector<float> signal(samples);
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        double voiced = 0;
        for (int harmonic = 1; harmonic <= 10; ++harmonic)
            voiced += std::sin(2 * std::numbers::pi * 160 * harmonic * t) / harmonic;
        signal[i] = float(0.1 * voiced * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 4 * t)))
                    + breath(random);
    }
    return signal;
}

void report(benchmark::State& state, double audioSeconds, std::size_t allocations)
{
    state.counters["real_time_factor"] =
        benchmark::Counter(audioSeconds * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations"] =
        benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
    if (allocations != 0)
        state.SkipWithError("the voice path allocated on the heap");
}

/// The effect chain of each preset at 48 kHz, 10 ms at a time.
void chainAt48k(benchmark::State& state)
{
    constexpr int kRate = 48000;
    constexpr int kChunk = kRate / 100;
    lumiaro::VoiceEffectChain chain;
    chain.configure(kRate);
    chain.apply(kVoicePresets[state.range(0)]);
    const std::vector<float> source = voiceLike(kRate, kRate);
    std::vector<float> chunk(kChunk);
    std::size_t at = 0, allocations = 0;
    for (auto _ : state) {
        std::copy_n(source.begin() + at, kChunk, chunk.begin());
        at = (at + kChunk) % source.size();
        countingNew.active = true;
        chain.process(chunk);
        countingNew.active = false;
        allocations += std::exchange(countingNew.count, 0);
        benchmark::DoNotOptimize(chunk.data());
    }
    report(state, double(kChunk) / kRate, allocations);
}

/// The whole engine as it runs live: 16-bit chunks of 20 ms at 16 kHz, stretcher and chain.
void engineAt16k(benchmark::State& state)
{
    constexpr int kRate = lumiaro::VoiceEffectEngine::kSampleRate;
    constexpr int kChunk = kRate / 50;
    lumiaro::VoiceEffectEngine engine(7);
    engine.setPreset(kVoicePresets[state.range(0)], 1.0f);
    std::vector<std::int16_t> source;
    for (float x : voiceLike(kRate, 4 * kRate))
        source.push_back(std::int16_t(x * 32767));
    std::vector<std::int16_t> chunk(kChunk);
    // The first chunk sizes the work buffers.
    engine.process(std::as_writable_bytes(std::span(chunk)));
    std::size_t at = 0, allocations = 0;
    for (auto _ : state) {
        std::copy_n(source.begin() + at, kChunk, chunk.begin());
        at = (at + kChunk) % source.size();
        countingNew.active = true;
        engine.process(std::as_writable_bytes(std::span(chunk)));
        countingNew.active = false;
        allocations += std::exchange(countingNew.count, 0);
    }
    report(state, double(kChunk) / kRate, allocations);
}

constexpr int kShiftRate = 16000;
constexpr int kShiftInterval = 480; // 30 ms
constexpr double kOctave = 2.0;
constexpr int kPrimingCalls = 20;

/// The stretcher alone at 16 kHz and +12 semitones, one block interval (30 ms) per call.
void stretcherOctaveUp(benchmark::State& state)
{
    constexpr int kRate = kShiftRate;
    constexpr int kInterval = kShiftInterval;
    lumiaro::VoiceStretcher stretcher(7);
    stretcher.configure(1, 1920, kInterval);
    stretcher.setTransposeFactor(2.0f);
    const std::vector<float> source = voiceLike(kRate, 100 * kInterval);
    std::vector<float> output(kInterval);
    std::size_t at = 0, allocations = 0;
    for (auto _ : state) {
        const float* inputs[] = {source.data() + at};
        float* outputs[] = {output.data()};
        at = (at + kInterval) % source.size();
        countingNew.active = true;
        stretcher.process(inputs, kInterval, outputs, kInterval);
        countingNew.active = false;
        allocations += std::exchange(countingNew.count, 0);
        benchmark::DoNotOptimize(output.data());
    }
    report(state, double(kInterval) / kRate, allocations);
}

/// A peer on the same work: 30 ms in and whatever it has ready out, per call, after it has filled
/// its pipeline. Peers may allocate, so only their time counts.
template <typename Shift>
void peerOctaveUp(benchmark::State& state, Shift shift)
{
    const std::vector<float> source = voiceLike(kShiftRate, 100 * kShiftInterval);
    std::vector<float> output(kShiftInterval);
    std::size_t at = 0;
    const auto step = [&] {
        shift(source.data() + at, output.data());
        at = (at + kShiftInterval) % source.size();
    };
    for (int i = 0; i < kPrimingCalls; ++i)
        step();
    for (auto _ : state) {
        step();
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["real_time_factor"] =
        benchmark::Counter(double(kShiftInterval) / kShiftRate * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void phaseVocoderOctaveUp(benchmark::State& state, RubberBand::RubberBandStretcher::Options engine)
{
    using RubberBand::RubberBandStretcher;
    RubberBandStretcher stretcher(
        kShiftRate, 1, RubberBandStretcher::OptionProcessRealTime | engine, 1.0, kOctave);
    stretcher.setMaxProcessSize(kShiftInterval);
    peerOctaveUp(state, [&](const float* input, float* output) {
        stretcher.process(&input, kShiftInterval, false);
        const int ready = std::min(stretcher.available(), kShiftInterval);
        if (ready > 0)
            stretcher.retrieve(&output, std::size_t(ready));
    });
}

void timeDomainOctaveUp(benchmark::State& state)
{
    soundtouch::SoundTouch shifter;
    shifter.setSampleRate(kShiftRate);
    shifter.setChannels(1);
    shifter.setPitch(kOctave);
    peerOctaveUp(state, [&](const float* input, float* output) {
        shifter.putSamples(input, kShiftInterval);
        shifter.receiveSamples(output, kShiftInterval);
    });
}

BENCHMARK(chainAt48k)->DenseRange(0, 3)->ArgName("preset");
BENCHMARK(engineAt16k)->DenseRange(0, 3)->ArgName("preset");
BENCHMARK(stretcherOctaveUp);
BENCHMARK_CAPTURE(phaseVocoderOctaveUp, faster,
                  RubberBand::RubberBandStretcher::OptionEngineFaster);
BENCHMARK_CAPTURE(phaseVocoderOctaveUp, finer, RubberBand::RubberBandStretcher::OptionEngineFiner);
BENCHMARK(timeDomainOctaveUp);

// The pitch shift must keep up with the faster engine of the phase vocoder library.
constexpr double kAllowedRatio = 1.0;

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("stretcherOctaveUp", "phaseVocoderOctaveUp/faster", kAllowedRatio);
    reporter.printComparison("stretcherOctaveUp", "phaseVocoderOctaveUp/finer");
    reporter.printComparison("stretcherOctaveUp", "timeDomainOctaveUp");
    benchmark::Shutdown();
    return 0;
}
