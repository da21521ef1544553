/*
 * Tests the complete voice engine on 16-bit samples, from raw bytes to the spectrum of each
 * preset. An engine starts with its effects off; setPreset() turns them on and reset() turns them
 * off again, and process() rewrites a chunk in place without changing its size. The spectral tests
 * feed two seconds of a 440 Hz sine in 20 ms chunks and analyse the second one, when the
 * stretcher's delay and the gate's opening are over. Engines get a fixed seed so that results can
 * be repeated.
 */
#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

namespace voice_effects_test {
namespace {

using lumiaro::kVoicePresets;
using lumiaro::VoiceEffectEngine;

constexpr std::uint32_t kSeed = 42;

// The clamp keeps rare large values of the normal distribution inside full scale. The values may
// differ between standard libraries, so tests should compare runs with each other and not with
// stored numbers.
std::vector<std::int16_t> seededNoise(std::uint32_t seed, int samples, float amplitude = 0.2f)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, amplitude);
    std::vector<float> signal(samples);
    for (float& x : signal)
        x = std::clamp(noise(random), -1.0f, 1.0f);
    return toPcm(signal);
}

int peakOf(std::span<const std::int16_t> signal)
{
    int peak = 0;
    // Widened to int first, because the absolute value of −32768 does not fit into 16 bits. An
    // empty span gives 0.
    for (const std::int16_t s : signal)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

TEST(VoiceEngine, WithEffectsOffChunksPassByteForByte)
{
    VoiceEffectEngine engine(kSeed);
    // An odd size: 320 samples and one byte left over.
    std::vector<std::byte> chunk(641);
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = std::byte(i * 37 + 11);
    const std::vector<std::byte> original = chunk;
    engine.process(chunk);
    EXPECT_EQ(chunk, original);

    engine.setPreset(kVoicePresets[1], 1.0f);
    // Resetting after a preset has to bring back the untouched pass-through, not just clear the
    // buffers.
    engine.reset();
    EXPECT_FALSE(engine.effectsOn());
    engine.process(chunk);
    EXPECT_EQ(chunk, original);

    std::vector<std::byte> empty;
    engine.process(empty);
    std::vector<std::byte> single{std::byte(0x7f)};
    // Effects are on here, but one byte holds no whole sample and has to stay as it is.
    engine.setPreset(kVoicePresets[0], 1.0f);
    engine.process(single);
    EXPECT_EQ(single[0], std::byte(0x7f));
}

TEST(VoiceEngine, ATrailingOddByteStaysWhileTheSamplesChange)
{
    VoiceEffectEngine engine(kSeed);
    engine.setPreset(kVoicePresets[3], 1.0f);
    const std::vector<std::int16_t> tone = toPcm(sine(440, 3 * kChunk));
    std::vector<std::byte> chunk(tone.size() * 2 + 1);
    std::memcpy(chunk.data(), tone.data(), tone.size() * 2);
    chunk.back() = std::byte(0x5a);
    const std::vector<std::byte> original = chunk;
    engine.process(chunk);
    EXPECT_EQ(chunk.back(), std::byte(0x5a));
    // The last byte was just found unchanged, so the difference must lie in the samples.
    EXPECT_NE(chunk, original);
}

TEST(VoiceEngine, OnlyATempoAboveOneShortensTheStretchedChunk)
{
    // The length is divided by the tempo and cut off: 320 / 1.18 = 271.2 gives 271, and 480 / 1.18
    // = 406.8 gives 406. One sample at tempo 5 would give 0 and is kept at 1. Tempos of one or
    // less leave the length alone.
    const struct {
        int samples;
        float tempo;
        int length;
    } cases[] = {{320, 1.18f, 271}, {320, 0.85f, 320}, {320, 1.0f, 320},
                 {480, 1.18f, 406}, {1, 5.0f, 1},      {320, 0.8f, 320}};
    for (const auto& [samples, tempo, length] : cases)
        EXPECT_EQ(VoiceEffectEngine::stretchedLength(samples, tempo), length) << tempo;
}

TEST(VoiceEngine, EveryPresetMovesASineWhereItsPitchSays)
{
    // The demon's echo combs the spectrum and its shortened chunks add 50 Hz sidebands, which
    // pull its peak a little.
    const struct {
        // 440 Hz times 2^(semitones / 12): 12 up gives 880, 8 down gives 277.18 and 14 up gives
        // 987.77. The last preset keeps the pitch. The entries have to stay in the order of
        // kVoicePresets.
        double hz, tolerance;
    } expected[] = {{880, 0.01}, {277.18, 0.04}, {987.77, 0.01}, {440, 0.01}};
    for (std::size_t p = 0; p < kVoicePresets.size(); ++p) {
        VoiceEffectEngine engine(kSeed);
        engine.setPreset(kVoicePresets[p], 1.0f);
        const auto out = run(engine, toPcm(sine(440, 2 * kRate)));
        const std::span<const std::int16_t> settled(out.data() + kRate, kRate);
        const auto [hz, tolerance] = expected[p];
        const double peak = peakFrequency(settled, 150, 2000);
        EXPECT_NEAR(peak, hz, hz * tolerance) << "preset " << p;
        // Preset 3 has its peak at 440 Hz itself, so comparing the peak with 440 Hz would compare
        // it with itself.
        if (p != 3) {
            EXPECT_GT(magnitudeAt(settled, peak), 5 * magnitudeAt(settled, 440)) << "preset " << p;
        }
    }
}

TEST(VoiceEngine, RobotAddsRingSidebandsFiftyHertzEitherSide)
{
    VoiceEffectEngine engine(kSeed);
    engine.setPreset(kVoicePresets[3], 1.0f);
    const auto out = run(engine, toPcm(sine(440, 2 * kRate)));
    const std::span<const std::int16_t> settled(out.data() + kRate, kRate);
    const double carrier = magnitudeAt(settled, 440);
    for (const double sideband : {390.0, 490.0}) {
        EXPECT_GT(magnitudeAt(settled, sideband), 0.3 * carrier) << sideband;
        // 25 Hz further on there has to be almost nothing, which tells a narrow sideband from
        // broad noise.
        EXPECT_GT(magnitudeAt(settled, sideband), 30 * magnitudeAt(settled, sideband + 25))
            << sideband;
    }

    // The same sine without the ring has next to nothing at 390 Hz, so the sidebands do not come
    // from the stretcher or the measurement.
    VoiceEffectEngine plain(kSeed);
    plain.setPreset(pitchOnly(0), 1.0f);
    const auto reference = run(plain, toPcm(sine(440, 2 * kRate)));
    const std::span<const std::int16_t> referenceSettled(reference.data() + kRate, kRate);
    EXPECT_LT(magnitudeAt(referenceSettled, 390), 0.01 * magnitudeAt(referenceSettled, 440));
}

TEST(VoiceEngine, OutputGainComesAfterTheSoftClip)
{
    // Halved after the clip, even a full-scale input stays at half scale.
    VoiceEffectEngine halved(kSeed);
    halved.setPreset(pitchOnly(0), 0.5f);
    const auto quiet = run(halved, toPcm(sine(440, kRate, 0.99)));
    // Half of the 16-bit limit of 32768.
    EXPECT_LE(peakOf(quiet), 16384);
    EXPECT_GT(peakOf(quiet), 12000);

    // Quadrupled after the clip, a moderate input reaches the 16-bit limit.
    VoiceEffectEngine loud(kSeed);
    loud.setPreset(pitchOnly(0), 4.0f);
    const auto out = run(loud, toPcm(sine(440, kRate, 0.3)));
    // 0.3 times 4 is 1.2, beyond full scale. With the gain ahead of the soft clip the output would
    // stay below the limits; reaching both also shows that the conversion saturates instead of
    // wrapping round.
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32767);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), -32768);
}

TEST(VoiceEngine, SilenceStaysSilenceAndTailsDieOut)
{
    for (std::size_t p = 0; p < kVoicePresets.size(); ++p) {
        VoiceEffectEngine engine(kSeed);
        engine.setPreset(kVoicePresets[p], 1.0f);
        const std::vector<std::int16_t> zeros(2 * kRate, 0);
        // Compared exactly, so no effect may add noise or an offset of its own. The same engine
        // then goes on to the burst.
        EXPECT_EQ(run(engine, zeros), zeros) << "preset " << p;

        std::vector<std::int16_t> burst = toPcm(sine(300, kRate, 0.5));
        burst.resize(4 * kRate, 0);
        const auto out = run(engine, burst);
        EXPECT_GT(peakOf({out.data(), std::size_t(kRate)}), 1000) << "preset " << p;
        // The fourth second begins two seconds after the burst ends; by then echo, reverb and
        // stretcher must have decayed to exact zeros.
        EXPECT_EQ(peakOf({out.data() + 3 * kRate, std::size_t(kRate)}), 0) << "preset " << p;
    }
}

TEST(VoiceEngine, TheSameSeedGivesTheSameVoice)
{
    const auto noise = seededNoise(2024, 2 * kRate);
    for (const auto& preset : kVoicePresets) {
        VoiceEffectEngine first(kSeed), second(kSeed);
        first.setPreset(preset, 1.0f);
        second.setPreset(preset, 1.0f);
        const auto a = run(first, noise);
        EXPECT_EQ(a, run(second, noise));
        // Rules out that the two engines agree merely because neither changed anything.
        EXPECT_NE(a, noise);
    }
}

TEST(VoiceEngine, APresetChangeMidStreamKeepsTheChainRunning)
{
    VoiceEffectEngine engine(kSeed);
    engine.setPreset(kVoicePresets[1], 1.0f);
    const auto tone = toPcm(sine(440, kRate));
    // The output is dropped; this run fills the engine's buffers with the first preset's sound.
    run(engine, tone);
    // No reset in between: the new preset has to take over from that state and settle at its own
    // pitch within a second.
    engine.setPreset(kVoicePresets[0], 1.0f);
    const auto out = run(engine, toPcm(sine(440, 2 * kRate)));
    const std::span<const std::int16_t> settled(out.data() + kRate, kRate);
    EXPECT_NEAR(peakFrequency(settled, 150, 2000), 880, 8.8);
}

}
}
