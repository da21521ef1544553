/*
 * Checks the conversion of 16-bit samples to 48 kHz floats by arithmetic, and the mixer by
 * listening. For the mixer, tones are fed at the pace of a microphone, pass over the bridge into a
 * virtual cable, and are recorded from the cable's monitor, so the case needs a sound server and
 * runs in real time. The bridge has to be acquired before the mixer is built on it, and is
 * released at the end.
 */
#include "CableFixture.h"
#include "audio/bridge/AudioBridge.h"
#include "voicechanger/UplinkMixer.h"

#include <QTest>

#include <gtest/gtest.h>

using lumiaro::AudioBridgeManager;
using lumiaro::resamplePcm16ToFloat48k;
using lumiaro::UplinkMixer;
using lumiaro::upsampleBy3;
using voicetest::tonePcm;

TEST(Resampler, ConvertsEachRateToFortyEightKilohertzAndHoldsTheLastSample)
{
    const struct {
        unsigned rate;
        unsigned count;
        std::size_t length;
    } cases[] = {{24000, 240, 480}, {48000, 240, 240}, {16000, 320, 960}};
    // The lengths are count x 48000 / rate: 240 x 2 = 480, 240 x 1 = 240 and 320 x 3 = 960.
    for (const auto& [rate, count, length] : cases) {
        std::vector<std::int16_t> samples(count);
        // The highest value is 319 x 100 = 31900, which still fits into 16 bits.
        for (unsigned i = 0; i < count; ++i)
            samples[i] = std::int16_t(i * 100);
        const std::vector<float> out = resamplePcm16ToFloat48k(samples.data(), count, rate);
        ASSERT_EQ(out.size(), length) << rate;
        const float last = float(samples.back()) / 32768.0f;
        EXPECT_FLOAT_EQ(out.back(), last) << rate;
        // Nothing follows the last sample to interpolate towards, so it is repeated: at 24000 the
        // outputs 478 and 479 are both 23900 / 32768. At 48000 each sample gives one output, and
        // the one before the last differs.
        if (rate != 48000) {
            EXPECT_FLOAT_EQ(out[length - 2], last) << rate;
        }
    }
    EXPECT_TRUE(resamplePcm16ToFloat48k(nullptr, 10, 16000).empty());
    const std::int16_t one = 1;
    EXPECT_TRUE(resamplePcm16ToFloat48k(&one, 0, 16000).empty());
}

TEST(Resampler, MapsTheEndsOfSixteenBitsOntoMinusOneAndJustBelowOne)
{
    const std::int16_t samples[] = {-32768, 32767};
    // The divisor is 32768 for both signs, so the lowest value gives exactly -1 and the highest
    // stays below 1.
    const std::vector<float> out = resamplePcm16ToFloat48k(samples, 2, 48000);
    EXPECT_EQ(out, (std::vector<float>{-1.0f, 32767.0f / 32768.0f}));
}

TEST(Resampler, TheVoiceChangerTriplesAChunkInterpolatingBetweenSamples)
{
    const std::int16_t samples[] = {0, 3000, 6000};
    std::vector<float> out;
    upsampleBy3(samples, out);
    ASSERT_EQ(out.size(), 9u);
    // The step from 0 to 3000 is walked in thirds, 1000 and 2000. The final 6000 has no successor
    // and fills the outputs 6 to 8.
    EXPECT_FLOAT_EQ(out[1], 1000.0f / 32768.0f);
    EXPECT_FLOAT_EQ(out[2], 2000.0f / 32768.0f);
    EXPECT_FLOAT_EQ(out[7], 6000.0f / 32768.0f);
    EXPECT_FLOAT_EQ(out[8], 6000.0f / 32768.0f);

    const std::vector<std::int16_t> chunk(320, 1000);
    // `out` still holds the nine values from before, so 960 = 320 x 3 shows that it is resized and
    // not appended to.
    upsampleBy3(chunk, out);
    EXPECT_EQ(out.size(), 960u);
}

class Mixer : public voicetest::WithCable {};

TEST_F(Mixer, PutsSpeechAndMicrophoneOnTheCableAsTheModeSays)
{
    AudioBridgeManager& manager = bridges;
    lumiaro::AudioBridge* bridge = manager.acquire();
    ASSERT_NE(bridge, nullptr);
    UplinkMixer mixer(bridge, nullptr);
    EXPECT_EQ(mixer.mixMode(), UplinkMixer::kSpeechAndMic);

    const QByteArray speech = tonePcm(600, 0.5, 24000);
    const QByteArray mic = tonePcm(600, 0.5);
    const struct {
        int mode;
        bool speechHeard;
        bool micHeard;
    } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}};
    // One mixer is switched through the modes while it runs. Speech and microphone are fed one
    // after the other, never together, so what is heard can only come from the one being fed.
    for (const auto& [mode, speechHeard, micHeard] : cases) {
        mixer.setMixMode(mode);
        const auto fromSpeech = heardWhileFeeding(
            speech, [&](const QByteArray& chunk) { mixer.FeedBotTts(chunk, 24000); }, 24000);
        EXPECT_EQ(!fromSpeech.empty(), speechHeard) << mode;
        const auto fromMic =
            heardWhileFeeding(mic, [&](const QByteArray& c) { mixer.FeedMicCapture(c); });
        EXPECT_EQ(!fromMic.empty(), micHeard) << mode;
        if (micHeard) {
            EXPECT_NEAR(sound::dominantFrequency(fromMic, voicetest::kMicRate), 600, 5) << mode;
            // The length shows that the rate is right: half a second of 16 kHz sound played as 24
            // kHz would last only 0.33 s. Dropouts are taken out first, so that a loaded machine
            // doesn't lengthen it.
            EXPECT_NEAR(double(sound::withoutDropouts(fromMic).size()) / voicetest::kMicRate, 0.5,
                        0.08)
                << mode;
        }
    }
    manager.release();
}
