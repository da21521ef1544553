// The voice changer between the microphone and the virtual cable: each 10 ms chunk of 16 kHz
// microphone goes through the engine, is tripled to 48 kHz and queued for the cable, as the
// service does it. "real_time_factor" is the processing time over the chunk's 10 ms: below 1 keeps
// up with the microphone. "latency_ms" is what the path adds from a sound entering the microphone
// chunks to it leaving for the cable; the sound server's own buffering comes on top.

#include "BenchSupport.h"
#include "audio/bridge/SampleRing.h"
#include "voicechanger/VoiceChanger.h"
#include "voicechanger/VoiceChangerEngine.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QObject>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <numbers>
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

}

BENCHMARK(microphoneToCable)->DenseRange(-1, 3)->ArgName("preset");
BENCHMARK(addedLatency)->DenseRange(-1, 3)->ArgName("preset")->Iterations(1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The cost of the disguise over the plain path of the same chunks.
    for (const char* preset : {"0", "1", "2", "3"})
        reporter.printComparison(std::string("microphoneToCable/preset:") + preset,
                                 "microphoneToCable/preset:-1");
    benchmark::Shutdown();
    return 0;
}
