/*
 * Tests the time and pitch stretcher from the bottom up: the block window, the half-bin Fourier
 * transform, then the stretcher built on blocks of 1920 samples taken every 480. A stretcher is
 * configured and given its transpose factor before it processes anything. The ratio of output to
 * input samples in each call sets the time factor, while the transpose factor sets the pitch
 * independently. Most results are judged by correlation, spectrum or energy, as the output lags
 * the input by a block.
 */
#include "Signals.h"

#include "voicechanger/engine/HalfBinRealFft.h"
#include "voicechanger/engine/StretchStft.h"
#include "voicechanger/engine/VoiceStretcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

namespace voice_effects_test {
namespace {

using lumiaro::HalfBinRealFft;
using lumiaro::StretchStft;
using lumiaro::VoiceStretcher;

TEST(Stretcher, FftLengthAndWindowPeakFollowTheBlock)
{
    const struct {
        int block, fft;
    } cases[] = {{1920, 2048}, {2880, 3072}, {5760, 6144}, {100, 128}, {30, 32}};
    // Each result is the smallest power of two, or three times a power of two, that holds the
    // block: 1920 passes 1536 and gets 2048, while 2880 gets 3 × 1024 = 3072.
    for (const auto& [block, fft] : cases)
        EXPECT_EQ(StretchStft::fftLength(block), fft) << block;
    StretchStft stft;
    stft.configure(1, 1920, 480);
    EXPECT_EQ(stft.windowPeak(), 960);
    // Perfect reconstruction: each residue class of the interval has unit energy.
    for (int residue : {0, 7, 479}) {
        double squares = 0;
        // Four window samples share a residue; for residue 7 they are 7, 487, 967 and 1447.
        for (int j = residue; j < 1920; j += 480)
            squares += double(stft.window()[j]) * stft.window()[j];
        EXPECT_NEAR(squares, 1.0, 1e-5);
    }
}

TEST(Stretcher, HalfBinTransformMatchesItsDefinitionAndInverts)
{
    // The lengths mix powers of two with multiples of three and five, so the different factors of
    // the transform get used.
    for (const int n : {2048, 3072, 40, 6144 / 4, 1024, 12}) {
        std::mt19937 random(n);
        std::uniform_real_distribution<float> value(-1, 1);
        std::vector<float> x(n);
        for (float& v : x)
            v = value(random);
        HalfBinRealFft fft(n);
        // With frequencies at k + 0.5 there is no bin for zero or for half the sample rate, so n
        // real samples fit exactly into n / 2 complex bins.
        std::vector<std::complex<float>> bins(n / 2);
        fft.forward(x, bins);
        for (const int k : {0, 1, n / 4, n / 2 - 1}) {
            std::complex<double> direct = 0;
            for (int i = 0; i < n; ++i)
                direct += double(x[i]) * std::polar(1.0, -2 * std::numbers::pi * i * (k + 0.5) / n);
            // The allowance grows with the root of the length, as the magnitudes of a random
            // signal's bins do.
            EXPECT_NEAR(bins[k].real(), direct.real(), 1e-3 * std::sqrt(n)) << n << " bin " << k;
            EXPECT_NEAR(bins[k].imag(), direct.imag(), 1e-3 * std::sqrt(n)) << n << " bin " << k;
        }
        std::vector<float> back(n);
        // The inverse does not normalise: it returns n times the input, and its caller has to
        // divide.
        fft.inverse(bins, back);
        for (int i = 0; i < n; i += 7)
            EXPECT_NEAR(back[i], n * x[i], 1e-3 * n) << n << " sample " << i;
    }
}

std::vector<float> stretch(VoiceStretcher& stretcher, const std::vector<float>& input, int chunk,
                           int outChunk)
{
    std::vector<float> output;
    std::vector<float> out(outChunk);
    // Input left over after the last whole chunk is dropped. Each call yields outChunk samples, so
    // the result holds whole chunks times outChunk.
    for (std::size_t start = 0; start + chunk <= input.size(); start += chunk) {
        // The stretcher takes one pointer per channel; there is a single one here, matching the
        // channel count passed to configure().
        const float* inputs[] = {input.data() + start};
        float* outputs[] = {out.data()};
        stretcher.process(inputs, chunk, outputs, outChunk);
        output.insert(output.end(), out.begin(), out.end());
    }
    return output;
}

TEST(Stretcher, AtFactorOneTheOutputIsTheInputOneBlockLater)
{
    // Three tones under a slow swell: the lag of the best match is unique within a block.
    std::vector<float> input(8 * kRate);
    for (int i = 0; i < int(input.size()); ++i) {
        const double t = double(i) / kRate;
        const double swell = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 1.3 * t);
        input[i] = float(swell
                         * (0.2 * std::sin(2 * std::numbers::pi * 250 * t)
                            + 0.15 * std::sin(2 * std::numbers::pi * 440 * t + 1)
                            + 0.1 * std::sin(2 * std::numbers::pi * 710 * t + 2)));
    }
    VoiceStretcher stretcher(7);
    stretcher.configure(1, 1920, 480);
    stretcher.setTransposeFactor(1.0f);
    const std::vector<float> output = stretch(stretcher, input, 480, 480);
    int bestLag = 0;
    double best = -1;
    // Tries delays around the block length and keeps the one at which output and input correlate
    // best. The samples compared begin four seconds in, so input[i - lag] stays inside the signal.
    for (int lag = 1700; lag <= 2100; ++lag) {
        double sum = 0;
        for (int i = 4 * kRate; i < 7 * kRate; ++i)
            sum += double(output[i]) * input[i - lag];
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    EXPECT_EQ(bestLag, 1920);
}

TEST(Stretcher, AnOctaveUpMapsTheBandsOfAPeakToTwiceTheirPosition)
{
    // A sine at the centre of band 100: (100.5) / 2048 cycles per sample.
    const double hz = 100.5 / 2048 * kRate;
    const std::vector<float> input = sine(hz, kRate, 0.5);
    VoiceStretcher stretcher(7);
    stretcher.configure(1, 1920, 480);
    stretcher.setTransposeFactor(2.0f);
    stretch(stretcher, input, 480, 480);
    const auto peaks = stretcher.spectrum().peaks();
    ASSERT_FALSE(peaks.empty());
    // Picks the peak whose input position is nearest to band 100; its magnitude plays no part.
    const auto strongest = std::min_element(peaks.begin(), peaks.end(), [](auto a, auto b) {
        return std::fabs(a.input - 100) < std::fabs(b.input - 100);
    });
    EXPECT_NEAR(strongest->input, 100, 0.2);
    // Band b is centred at b + 0.5, so doubling takes 100.5 to 201, which is position 200.5 and
    // not 200.
    EXPECT_NEAR(strongest->output, 200.5, 0.4);
    // The same rule backwards: output band 200 is centred at 200.5, half of that is 100.25, and
    // less the half bin that is 99.75.
    EXPECT_NEAR(stretcher.spectrum().map()[200].inputBin, 99.75, 0.5);
}

TEST(Stretcher, LongSilencePassesThroughAndSoundResumes)
{
    VoiceStretcher stretcher(7);
    stretcher.configure(1, 1920, 480);
    stretcher.setTransposeFactor(1.5f);
    std::vector<float> input = sine(300, 2 * kRate, 0.4);
    // Two seconds of tone, two of silence and two of tone again.
    input.resize(4 * kRate, 0.0f);
    const std::vector<float> tone = sine(300, 2 * kRate, 0.4);
    input.insert(input.end(), tone.begin(), tone.end());
    // Chunks of 320 do not divide the 480-sample interval evenly, so blocks also begin in the
    // middle of a call.
    const std::vector<float> output = stretch(stretcher, input, 320, 320);
    // From well after two blocks of silence until the tone returns, the output is exact zero.
    for (int i = 3 * kRate; i < 4 * kRate; ++i)
        ASSERT_EQ(output[i], 0.0f) << i;
    double energy = 0;
    for (int i = 5 * kRate; i < 6 * kRate; ++i)
        energy += double(output[i]) * output[i];
    // A sine of amplitude 0.4 has a mean square of 0.08; the bound asks merely that the sound is
    // clearly back.
    EXPECT_GT(energy / kRate, 0.01);
}

TEST(Stretcher, CompressingTimeKeepsThePitch)
{
    // 480 in, 406 out, as the engine asks at tempo 1.18.
    VoiceStretcher stretcher(7);
    stretcher.configure(1, 1920, 480);
    stretcher.setTransposeFactor(1.0f);
    // Plain resampling by 480 / 406 would raise the tone to about 520 Hz. The 133 whole chunks
    // give 53998 samples, enough for the third second measured below.
    const std::vector<float> output = stretch(stretcher, sine(440, 4 * kRate, 0.4), 480, 406);
    std::vector<std::int16_t> pcm;
    for (int i = 2 * kRate; i < 3 * kRate; ++i)
        pcm.push_back(std::int16_t(std::lround(output[i] * 32767)));
    EXPECT_NEAR(peakFrequency(pcm, 150, 2000), 440, 4.4);
}

}
}

namespace voice_effects_test {
namespace {

TEST(Stretcher, StretchingTimeDrawsFromTheSeededRandomEngine)
{
    // Three outputs for every input sample: time factors above 2 are drawn at random.
    const std::vector<float> input = sine(300, kRate, 0.4);
    // Builds a new stretcher for each call, so the seed is the one thing that can differ between
    // two runs.
    const auto stretched = [&](std::uint32_t seed) {
        lumiaro::VoiceStretcher stretcher(seed);
        stretcher.configure(1, 1920, 480);
        stretcher.setTransposeFactor(1.0f);
        return stretch(stretcher, input, 160, 480);
    };
    const std::vector<float> first = stretched(11);
    EXPECT_EQ(first, stretched(11));
    // A different seed has to change the output, which shows that the random engine is really
    // drawn from at this time factor.
    EXPECT_NE(first, stretched(12));
}

}
}
