// The voice effects against the clock. "real_time_factor" is processing time over audio time:
// below 1 keeps up with the microphone. "allocations" counts heap allocations per chunk, which
// must stay at zero once the first chunk has sized the buffers.

#include "CountingNew.h"
#include "voicechanger/engine/VoiceEffectChain.h"
#include "voicechanger/engine/VoiceEffectEngine.h"
#include "voicechanger/engine/VoiceStretcher.h"

#include <benchmark/benchmark.h>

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

/// The stretcher alone at 16 kHz and +12 semitones, one block interval (30 ms) per call.
void stretcherOctaveUp(benchmark::State& state)
{
    constexpr int kRate = 16000;
    constexpr int kInterval = 480;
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

BENCHMARK(chainAt48k)->DenseRange(0, 3)->ArgName("preset");
BENCHMARK(engineAt16k)->DenseRange(0, 3)->ArgName("preset");
BENCHMARK(stretcherOctaveUp);

}

BENCHMARK_MAIN();
