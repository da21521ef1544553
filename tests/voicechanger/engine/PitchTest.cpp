#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace voice_effects_test {
namespace {

using lumiaro::VoiceEffectEngine;

constexpr std::uint32_t kSeed = 1234567;

TEST(VoicePitch, SineMovesByTheSemitoneRatio)
{
    const struct {
        float semitones;
        double expectedHz;
    } cases[] = {{12, 880}, {-8, 277.18}, {14, 987.77}, {0, 440}, {5, 587.33}};
    for (const auto& [semitones, expectedHz] : cases) {
        VoiceEffectEngine engine(kSeed);
        engine.setPreset(pitchOnly(semitones), 1.0f);
        const auto out = run(engine, toPcm(sine(440, 2 * kRate)));
        // The last second, well after the stretcher's one-block delay.
        const std::span<const std::int16_t> settled(out.data() + kRate, kRate);
        EXPECT_NEAR(peakFrequency(settled, 150, 2000), expectedHz, expectedHz * 0.01)
            << semitones << " semitones";
        // The shifted tone carries most of the energy, not a leftover of the original.
        if (semitones != 0) {
            EXPECT_GT(magnitudeAt(settled, expectedHz), 10 * magnitudeAt(settled, 440))
                << semitones << " semitones";
        }
    }
}

}
}
