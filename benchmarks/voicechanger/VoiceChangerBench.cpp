// The voice changer between the microphone and the virtual cable: each 10 ms chunk of 16 kHz
// microphone goes through the engine, is tripled to 48 kHz and queued for the cable, as the
// service does it. "real_time_factor" is the processing time over the chunk's 10 ms: below 1 keeps
// up with the microphone. "latency_ms" is what the path adds from a sound entering the microphone
// chunks to it leaving for the cable; the sound server's own buffering comes on top.
// "chunkTimes" times each 10 ms chunk of the engine apart, beside a phase vocoder library in its
// faster and its finer engine and a time-domain shifter on the same chunks at the same pitch: the
// mean hides the chunks that carry a whole block of the stretcher, p99 shows them. A busy machine
// runs the same code slower from one second to the next, so the four are timed together, chunk by
// chunk on one thread (which of them goes first turns with each chunk), and each chunk by the
// thread's CPU clock, which leaves out the time the thread waited while other programs ran. The
// four of a preset are measured once, when the first of their rows runs; each row then reports its
// own chunks, one an iteration (its CPU column shows only that report's own cost).

#include "BenchSupport.h"
#include "audio/bridge/SampleRing.h"
#include "voicechanger/VoiceChanger.h"
#include "voicechanger/VoiceChangerEngine.h"

#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>
#include <soundtouch/SoundTouch.h>

#include <QByteArray>
#include <QObject>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 16000;
constexpr int kChunk = kRate / 100; // 10 ms
constexpr double kChunkSeconds = 0.01;
constexpr int kSilentChunks = 50;
constexpr int kBurstChunks = 30;
constexpr int kTailChunks = 60;
constexpr std::int16_t kAudible = 2000;

QByteArray voiceChunk(int index)
{
    QByteArray pcm(kChunk * 2, Qt::Uninitialized);
    auto* samples = reinterpret_cast<std::int16_t*>(pcm.data());
    for (int i = 0; i < kChunk; ++i) {
        const double t = double(index * kChunk + i) / kRate;
        double voiced = 0;
        for (int harmonic = 1; harmonic <= 8; ++harmonic)
            voiced += std::sin(2 * std::numbers::pi * 180 * harmonic * t) / harmonic;
        samples[i] = std::int16_t(6000 * voiced);
    }
    return pcm;
}

/// The service's path after the engine: three floats a sample into the cable's queue.
class CablePath {
public:
    explicit CablePath(lumiaro::VoiceChangerEngine& engine)
    {
        QObject::connect(&engine, &lumiaro::VoiceChangerEngine::processedDataReady,
                         [this](const QByteArray& data) { onProcessed(data); });
    }

    void onProcessed(const QByteArray& data)
    {
        const auto n = std::size_t(data.size() / 2);
        m_samples.resize(n);
        std::memcpy(m_samples.data(), data.constData(), n * 2);
        lumiaro::upsampleBy3(m_samples, m_upsampled);
        const std::lock_guard lock(m_ringMutex);
        m_ring.write(m_upsampled);
        last = m_samples;
    }

    std::vector<std::int16_t> last;

private:
    std::vector<std::int16_t> m_samples;
    std::vector<float> m_upsampled;
    std::mutex m_ringMutex;
    lumiaro::SampleRing m_ring{240000};
};

void configure(lumiaro::VoiceChangerEngine& engine, int preset)
{
    if (preset < 0)
        engine.reset();
    else
        engine.setPreset(&lumiaro::kVoicePresets[std::size_t(preset)], 1.0f);
}

/// One 10 ms chunk from the microphone to the cable's queue; preset -1 is the unprocessed voice.
void microphoneToCable(benchmark::State& state)
{
    lumiaro::VoiceChangerEngine engine;
    configure(engine, int(state.range(0)));
    CablePath path(engine);
    std::vector<QByteArray> chunks;
    for (int i = 0; i < 100; ++i)
        chunks.push_back(voiceChunk(i));
    std::size_t at = 0;
    for (auto _ : state) {
        engine.process(chunks[at]);
        at = (at + 1) % chunks.size();
    }
    state.counters["real_time_factor"] =
        benchmark::Counter(kChunkSeconds * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// Silence, then a voice: how long after the voice went in does it come out.
void addedLatency(benchmark::State& state)
{
    double latencyMs = 0;
    for (auto _ : state) {
        lumiaro::VoiceChangerEngine engine;
        configure(engine, int(state.range(0)));
        CablePath path(engine);
        const QByteArray silence(kChunk * 2, '\0');
        int chunk = 0;
        int heardAt = -1;
        for (; chunk < kSilentChunks; ++chunk)
            engine.process(silence);
        for (int i = 0; heardAt < 0 && i < kBurstChunks + kTailChunks; ++i, ++chunk) {
            engine.process(i < kBurstChunks ? voiceChunk(i) : silence);
            for (int s = 0; s < kChunk && heardAt < 0; ++s) {
                if (std::abs(int(path.last[std::size_t(s)])) > kAudible)
                    heardAt = chunk * kChunk + s;
            }
        }
        latencyMs = heardAt < 0 ? -1 : 1000.0 * (heardAt - kSilentChunks * kChunk) / kRate;
    }
    state.counters["latency_ms"] = latencyMs;
    if (latencyMs < 0)
        state.SkipWithError("the voice never came out");
}

/// A chunk's p50 and p99 in microseconds, by the run's name.
std::map<std::string, std::pair<double, double>>& percentiles()
{
    static std::map<std::string, std::pair<double, double>> table;
    return table;
}

constexpr int kTimedChunks = 3000; // 30 s of microphone
constexpr int kPrimingChunks = 50;

float pitchFactor(int preset)
{
    return std::pow(2.0f, lumiaro::kVoicePresets[std::size_t(preset)].pitchSemitones / 12.0f);
}

using ChunkStep = std::function<void(const std::vector<float>&)>;

/// The engine on the 16-bit chunk, as the service hands it over.
ChunkStep engineStep(int preset)
{
    auto engine = std::make_shared<lumiaro::VoiceChangerEngine>();
    configure(*engine, preset);
    auto pcm = std::make_shared<QByteArray>(kChunk * 2, Qt::Uninitialized);
    return [engine, pcm](const std::vector<float>& chunk) {
        auto* samples = reinterpret_cast<std::int16_t*>(pcm->data());
        for (int i = 0; i < kChunk; ++i)
            samples[i] = std::int16_t(chunk[std::size_t(i)] * 32767.0f);
        engine->process(*pcm);
    };
}

ChunkStep phaseVocoderStep(int preset, RubberBand::RubberBandStretcher::Options mode)
{
    using RubberBand::RubberBandStretcher;
    auto stretcher = std::make_shared<RubberBandStretcher>(
        kRate, 1, RubberBandStretcher::OptionProcessRealTime | mode, 1.0, pitchFactor(preset));
    stretcher->setMaxProcessSize(kChunk);
    auto output = std::make_shared<std::vector<float>>(kChunk);
    return [stretcher, output](const std::vector<float>& chunk) {
        const float* input = chunk.data();
        float* out = output->data();
        stretcher->process(&input, kChunk, false);
        const int ready = std::min(stretcher->available(), kChunk);
        if (ready > 0)
            stretcher->retrieve(&out, std::size_t(ready));
    };
}

ChunkStep timeDomainStep(int preset)
{
    auto shifter = std::make_shared<soundtouch::SoundTouch>();
    shifter->setSampleRate(kRate);
    shifter->setChannels(1);
    shifter->setPitch(pitchFactor(preset));
    auto output = std::make_shared<std::vector<float>>(kChunk);
    return [shifter, output](const std::vector<float>& chunk) {
        shifter->putSamples(chunk.data(), kChunk);
        shifter->receiveSamples(output->data(), kChunk);
    };
}

/// Each chunk's CPU time in seconds, by the row's label.
using ChunkTimes = std::map<std::string, std::vector<double>>;

/// Primes the engine and the three peers, then steps all four through the same voiced chunks,
/// chunk by chunk.
ChunkTimes timeTogether(int preset)
{
    using RubberBand::RubberBandStretcher;
    const std::pair<std::string, ChunkStep> steps[] = {
        {"chunkTimesEngine", engineStep(preset)},
        {"chunkTimesPhaseVocoderFaster",
         phaseVocoderStep(preset, RubberBandStretcher::OptionEngineFaster)},
        {"chunkTimesPhaseVocoderFiner",
         phaseVocoderStep(preset, RubberBandStretcher::OptionEngineFiner)},
        {"chunkTimesTimeDomain", timeDomainStep(preset)},
    };
    std::vector<std::vector<float>> chunks;
    for (int i = 0; i < 100; ++i) {
        const QByteArray pcm = voiceChunk(i);
        const auto* samples = reinterpret_cast<const std::int16_t*>(pcm.constData());
        chunks.emplace_back(samples, samples + kChunk);
        for (float& x : chunks.back())
            x /= 32768.0f;
    }
    std::size_t at = 0;
    for (int i = 0; i < kPrimingChunks; ++i, ++at) {
        for (const auto& [label, step] : steps)
            step(chunks[at % chunks.size()]);
    }
    constexpr std::size_t kSteps = std::size(steps);
    std::vector<double> times[kSteps];
    for (auto& series : times)
        series.reserve(kTimedChunks);
    for (int i = 0; i < kTimedChunks; ++i, ++at) {
        const auto& chunk = chunks[at % chunks.size()];
        for (std::size_t k = 0; k < kSteps; ++k) {
            const std::size_t which = (std::size_t(i) + k) % kSteps;
            const double start = bench::threadSeconds();
            steps[which].second(chunk);
            times[which].push_back(bench::threadSeconds() - start);
        }
    }
    ChunkTimes measured;
    for (std::size_t k = 0; k < kSteps; ++k)
        measured[steps[k].first] = std::move(times[k]);
    return measured;
}

/// What one chunk's time carries of the clock itself: the median of empty intervals.
double clockReadSeconds()
{
    constexpr int kReads = 1001;
    std::vector<double> empty(kReads);
    for (double& interval : empty) {
        const double start = bench::threadSeconds();
        interval = bench::threadSeconds() - start;
    }
    std::nth_element(empty.begin(), empty.begin() + kReads / 2, empty.end());
    return empty[kReads / 2];
}

/// Reports one row's chunks from the four measured together for its preset.
void reportChunkTimes(benchmark::State& state, const std::string& label)
{
    static std::map<int, ChunkTimes> byPreset;
    const int preset = int(state.range(0));
    if (!byPreset.contains(preset))
        byPreset[preset] = timeTogether(preset);
    std::vector<double> times = byPreset[preset].at(label);
    std::size_t chunk = 0;
    for (auto _ : state)
        state.SetIterationTime(times[chunk++ % times.size()]);
    std::sort(times.begin(), times.end());
    const auto percentile = [&](double q) {
        return 1e6 * times[std::min(times.size() - 1, std::size_t(q * double(times.size())))];
    };
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
    percentiles()[label + "/preset:" + std::to_string(preset)] = {percentile(0.50),
                                                                  percentile(0.99)};
}

void chunkTimesEngine(benchmark::State& state)
{
    reportChunkTimes(state, "chunkTimesEngine");
}

void chunkTimesPhaseVocoderFaster(benchmark::State& state)
{
    reportChunkTimes(state, "chunkTimesPhaseVocoderFaster");
}

void chunkTimesPhaseVocoderFiner(benchmark::State& state)
{
    reportChunkTimes(state, "chunkTimesPhaseVocoderFiner");
}

void chunkTimesTimeDomain(benchmark::State& state)
{
    reportChunkTimes(state, "chunkTimesTimeDomain");
}

// The pitched voices: the robot's keeps its pitch and has no peer here.
constexpr int kFirstPitched = 0;
constexpr int kLastPitched = 2;

}

BENCHMARK(microphoneToCable)->DenseRange(-1, 3)->ArgName("preset");
BENCHMARK(addedLatency)->DenseRange(-1, 3)->ArgName("preset")->Iterations(1);
BENCHMARK(chunkTimesEngine)
    ->DenseRange(kFirstPitched, kLastPitched)
    ->ArgName("preset")
    ->Iterations(kTimedChunks)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(chunkTimesPhaseVocoderFaster)
    ->DenseRange(kFirstPitched, kLastPitched)
    ->ArgName("preset")
    ->Iterations(kTimedChunks)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(chunkTimesPhaseVocoderFiner)
    ->DenseRange(kFirstPitched, kLastPitched)
    ->ArgName("preset")
    ->Iterations(kTimedChunks)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(chunkTimesTimeDomain)
    ->DenseRange(kFirstPitched, kLastPitched)
    ->ArgName("preset")
    ->Iterations(kTimedChunks)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The cost of the disguise over the plain path of the same chunks.
    for (const char* preset : {"0", "1", "2", "3"})
        reporter.printComparison(std::string("microphoneToCable/preset:") + preset,
                                 "microphoneToCable/preset:-1");
    // The chunk's p99 must stay within the faster engine of the phase vocoder library's.
    std::printf("\np99 of a 10 ms chunk against the peers on the same chunks:\n");
    if (!percentiles().empty())
        std::printf(
            "(each chunk's time, ours and the peers' alike, carries %.2f us of the clock)\n",
            1e6 * clockReadSeconds());
    for (int preset = kFirstPitched; preset <= kLastPitched; ++preset) {
        const std::string tail = "/preset:" + std::to_string(preset);
        const auto& table = percentiles();
        const auto ours = table.find("chunkTimesEngine" + tail);
        if (ours == table.end())
            continue;
        for (const char* peer : {"chunkTimesPhaseVocoderFaster", "chunkTimesPhaseVocoderFiner",
                                 "chunkTimesTimeDomain"}) {
            const auto found = table.find(peer + tail);
            if (found == table.end())
                continue;
            const double ratio = ours->second.second / found->second.second;
            const bool judged = std::string(peer) == "chunkTimesPhaseVocoderFaster";
            std::printf("preset %d: p99 %.1f us / %s %.1f us = %.2f%s\n", preset,
                        ours->second.second, peer, found->second.second, ratio,
                        judged
                            ? (ratio <= 1.0 ? " (at most 1.00): ok" : " (at most 1.00): TOO SLOW")
                            : " (no target)");
        }
    }
    benchmark::Shutdown();
    return 0;
}
