/*
 * Signal helpers shared by the engine tests: they make a sine, turn it into 16-bit samples, push
 * it through an engine in chunks and measure frequencies in the result. Indices become time
 * through kRate, so generated and measured frequencies agree just for signals at that rate.
 */
#include "Signals.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace voice_effects_test {

std::vector<float> sine(double hz, int samples, double amplitude)
{
    std::vector<float> signal(samples);
    for (int i = 0; i < samples; ++i)
        signal[i] = float(amplitude * std::sin(2 * std::numbers::pi * hz * i / kRate));
    return signal;
}

std::vector<std::int16_t> toPcm(const std::vector<float>& signal)
{
    std::vector<std::int16_t> pcm;
    // Rounded and clamped as a long before the narrowing, so 1.0 gives 32767 and an input of 3.0
    // stays there instead of wrapping.
    for (float x : signal)
        pcm.push_back(std::int16_t(std::clamp(std::lround(x * 32767.0), -32768L, 32767L)));
    return pcm;
}

std::vector<std::int16_t> run(lumiaro::VoiceEffectEngine& engine,
                              const std::vector<std::int16_t>& pcm, int chunk)
{
    std::vector<std::int16_t> out = pcm;
    for (std::size_t start = 0; start < out.size(); start += chunk) {
        // The last chunk may be shorter: 1000 samples go in as 320, 320, 320 and 40.
        const std::size_t count = std::min<std::size_t>(chunk, out.size() - start);
        engine.process(std::as_writable_bytes(std::span(out.data() + start, count)));
    }
    return out;
}

double magnitudeAt(std::span<const std::int16_t> signal, double hz, int rate)
{
    // A rotating phasor instead of a sine and cosine per sample.
    const double n = double(signal.size());
    const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi * hz / rate);
    const std::complex<double> hannStep = std::polar(1.0, 2 * std::numbers::pi / n);
    std::complex<double> phasor = 1, hannPhasor = 1, sum = 0;
    for (const std::int16_t sample : signal) {
        const double hann = 0.5 - 0.5 * hannPhasor.real();
        sum += hann * double(sample) * phasor;
        phasor *= step;
        hannPhasor *= hannStep;
    }
    // Dividing by the length makes signals of different lengths comparable; a steady sine of
    // amplitude A gives about A / 4 at its own frequency. The signal must not be empty.
    return std::abs(sum) / n;
}

double peakFrequency(std::span<const std::int16_t> signal, double fromHz, double toHz)
{
    const auto best = [&](double from, double to, double step) {
        // Starting below zero lets the first frequency win even in silence, where each magnitude
        // is 0.
        double found = from, foundMagnitude = -1;
        for (double hz = from; hz <= to; hz += step) {
            const double magnitude = magnitudeAt(signal, hz);
            if (magnitude > foundMagnitude) {
                foundMagnitude = magnitude;
                found = hz;
            }
        }
        return found;
    };
    const double coarse = best(fromHz, toHz, 0.5); // within the main lobe of a 1 s window
    // Searches again around the coarse result in steps of 0.05 Hz, far cheaper than covering the
    // whole range that finely.
    return best(coarse - 0.5, coarse + 0.5, 0.05);
}

lumiaro::VoicePresetParams pitchOnly(float semitones, float tempo)
{
    // The values are positional. 16 bits and a hold of 1 leave the bit crusher without effect;
    // zeros switch off the rest.
    return {L"pitch", semitones, tempo, 0, 0, 0, 0, 0, 16, 1, 0, 0, 0, 0, 0};
}

}
