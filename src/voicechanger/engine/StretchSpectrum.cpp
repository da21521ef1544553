#include "voicechanger/engine/StretchSpectrum.h"

#include "voicechanger/engine/ComplexMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumiaro {

namespace {

constexpr float kTiny = 1e-15f;
constexpr float kMinimumTimeFactor = 0.5f;
constexpr float kRandomAbove = 2.0f;

// floor() for the band positions, which stay far inside the int range; the library call is not
// inlined on every target.
int floorToInt(float x)
{
    const int truncated = int(x);
    return x < float(truncated) ? truncated - 1 : truncated;
}

}

StretchSpectrum::StretchSpectrum(std::uint32_t seed)
    : m_random(seed)
{
}

void StretchSpectrum::configure(int fftSize, int interval)
{
    m_fftSize = fftSize;
    m_interval = interval;
    const int count = fftSize / 2;
    m_bands.assign(count, {});
    m_predictions.assign(count, {});
    m_map.assign(count, {});
    m_energy.assign(count, 0.0f);
    m_smoothed.assign(count, 0.0f);
    m_carry = 0;
    m_peaks.clear();
    m_peaks.reserve(fftSize / 4);
}

void StretchSpectrum::clearBands()
{
    std::fill(m_bands.begin(), m_bands.end(), StretchBand{});
}

void StretchSpectrum::process(bool newSpectrum, bool mappedFrequencies, float timeFactor)
{
    if (newSpectrum)
        advancePhases();
    if (mappedFrequencies) {
        findPeaks();
        mapFromPeaks();
    } else {
        for (std::size_t b = 0; b < m_bands.size(); ++b) {
            m_bands[b].inputEnergy = squaredNorm(m_bands[b].input);
            m_map[b] = {float(b), 1.0f};
        }
    }
    predict();
    phaseFromNeighbours(std::max(timeFactor, kMinimumTimeFactor));
    if (newSpectrum) {
        for (StretchBand& band : m_bands)
            band.prevInput = band.input;
    }
}

// A sinusoid at a band's centre turns by 2π·H·(b + ½)/N over one interval; the rotation is
// built up band by band.
void StretchSpectrum::advancePhases()
{
    const double n = m_fftSize;
    const double start = 2 * std::numbers::pi * m_interval * 0.5 / n;
    const double step = 2 * std::numbers::pi * m_interval / n;
    Complex rotation{float(std::cos(start)), float(std::sin(start))};
    const Complex increment{float(std::cos(step)), float(std::sin(step))};
    for (StretchBand& band : m_bands) {
        band.output = multiply(band.output, rotation);
        band.prevInput = multiply(band.prevInput, rotation);
        rotation = multiply(rotation, increment);
    }
}

void StretchSpectrum::findPeaks()
{
    const int count = int(m_bands.size());
    for (int b = 0; b < count; ++b) {
        m_bands[b].inputEnergy = squaredNorm(m_bands[b].input);
        m_energy[b] = m_bands[b].inputEnergy;
        m_smoothed[b] = m_energy[b];
    }
    // The carry lives in a register: stores through the float pointer could otherwise alias it.
    float carry = 0;
    float* const smoothed = m_smoothed.data();
    const float slew = 1.0f / (1.0f + float(m_fftSize) / float(m_interval) * 0.5f);
    for (int pass = 0; pass < 2; ++pass) {
        for (int b = count - 1; b >= 0; --b) {
            carry += (smoothed[b] - carry) * slew;
            smoothed[b] = carry;
        }
        for (int b = 0; b < count; ++b) {
            carry += (smoothed[b] - carry) * slew;
            smoothed[b] = carry;
        }
    }
    m_carry = carry;
    m_peaks.clear();
    for (int b = 0; b < count;) {
        if (!(m_energy[b] > m_smoothed[b])) {
            ++b;
            continue;
        }
        float weighted = 0, total = 0;
        for (; b < count && m_energy[b] > m_smoothed[b]; ++b) {
            weighted += float(b) * m_energy[b];
            total += m_energy[b];
        }
        const float input = weighted / total;
        if (m_peaks.size() < m_peaks.capacity())
            m_peaks.push_back({input, (input + 0.5f) * m_factor - 0.5f});
    }
}

void StretchSpectrum::mapFromPeaks()
{
    const int count = int(m_bands.size());
    if (m_peaks.empty()) {
        for (int b = 0; b < count; ++b)
            m_map[b] = {float(b), 1.0f};
        return;
    }
    const StretchPeak& first = m_peaks.front();
    const int belowFirst = std::min<float>(float(count), std::ceil(first.output));
    for (int b = 0; b < belowFirst; ++b)
        m_map[b] = {float(b) + first.input - first.output, 1.0f};
    for (std::size_t i = 0; i + 1 < m_peaks.size(); ++i) {
        const StretchPeak& p = m_peaks[i];
        const StretchPeak& q = m_peaks[i + 1];
        const float shift = (q.input - q.output) - (p.input - p.output);
        const float distance = q.output - p.output;
        const int from = std::max(0.0f, std::ceil(p.output));
        const int to = std::min<float>(float(count), std::ceil(q.output));
        for (int b = from; b < to; ++b) {
            const float r = (float(b) - p.output) / distance;
            m_map[b].inputBin = float(b) + (p.input - p.output) + r * r * (3 - 2 * r) * shift;
            m_map[b].freqGrad = 1 + 6 * r * (1 - r) * shift / distance;
        }
    }
    const StretchPeak& last = m_peaks.back();
    const int fromLast = std::max(0.0f, std::trunc(last.output));
    for (int b = fromLast; b < count; ++b)
        m_map[b] = {float(b) + last.input - last.output, 1.0f};
}

// Linear interpolation between two bands, with silence outside the spectrum. Nearly every
// position lies inside, so that case is tested once and the edges take the slow branch.
template <typename Read>
inline StretchSpectrum::Complex StretchSpectrum::interpolated(float position, Read read) const
{
    const int count = int(m_bands.size());
    const int lo = floorToInt(position);
    const float t = position - float(lo);
    const StretchBand* bands = m_bands.data();
    if (unsigned(lo) < unsigned(count - 1)) [[likely]] {
        const Complex a = read(bands[lo]);
        return a + (read(bands[lo + 1]) - a) * t;
    }
    const Complex a = lo >= 0 && lo < count ? read(bands[lo]) : Complex{};
    const Complex c = lo + 1 >= 0 && lo + 1 < count ? read(bands[lo + 1]) : Complex{};
    return a + (c - a) * t;
}

inline float StretchSpectrum::interpolatedEnergy(float position) const
{
    const int count = int(m_bands.size());
    const int lo = floorToInt(position);
    const float t = position - float(lo);
    const StretchBand* bands = m_bands.data();
    if (unsigned(lo) < unsigned(count - 1)) [[likely]] {
        const float a = bands[lo].inputEnergy;
        return a + (bands[lo + 1].inputEnergy - a) * t;
    }
    const float a = lo >= 0 && lo < count ? bands[lo].inputEnergy : 0.0f;
    const float c = lo + 1 >= 0 && lo + 1 < count ? bands[lo + 1].inputEnergy : 0.0f;
    return a + (c - a) * t;
}

// Each band's previous output moves on by the phase change the input showed at its mapped
// position, scaled to the energy found there.
void StretchSpectrum::predict()
{
    const auto input = [](const StretchBand& band) { return band.input; };
    const auto previous = [](const StretchBand& band) { return band.prevInput; };
    for (std::size_t b = 0; b < m_bands.size(); ++b) {
        const float x = m_map[b].inputBin;
        StretchPrediction& prediction = m_predictions[b];
        const float oldEnergy = prediction.energy;
        prediction.energy = interpolatedEnergy(x) * std::max(0.0f, m_map[b].freqGrad);
        prediction.input = interpolated(x, input);
        const Complex twist = multiplyConj(prediction.input, interpolated(x, previous));
        m_bands[b].output =
            multiply(m_bands[b].output, twist) / (std::max(oldEnergy, prediction.energy) + kTiny);
    }
}

float StretchSpectrum::drawTimeFactor(float timeFactor)
{
    if (!(timeFactor > kRandomAbove))
        return timeFactor;
    const float low = 4 - timeFactor;
    const std::uint32_t x = m_random();
    return float(x >> 8) * 0x1p-24f * (timeFactor - low) + low;
}

void StretchSpectrum::phaseFromNeighbours(float timeFactor)
{
    if (timeFactor > kRandomAbove)
        phaseFromNeighbours<true>(timeFactor);
    else
        phaseFromNeighbours<false>(timeFactor);
}

// The bands are walked in order: each takes its lower neighbours' new output and its upper
// neighbours' previous one.
template <bool Randomised>
void StretchSpectrum::phaseFromNeighbours(float timeFactor)
{
    const int count = int(m_bands.size());
    const int reach = int(std::lround(double(m_fftSize) / m_interval));
    const auto input = [](const StretchBand& band) { return band.input; };
    StretchBand* const bands = m_bands.data();
    const StretchPrediction* const predictions = m_predictions.data();
    const StretchMapPoint* const map = m_map.data();
    const auto draw = [&] { return Randomised ? drawTimeFactor(timeFactor) : timeFactor; };
    for (int b = 0; b < count; ++b) {
        Complex phase{};
        const Complex own = predictions[b].input;
        if (b > 0) {
            const float t = draw();
            const Complex down = interpolated(map[b].inputBin - t, input);
            phase += multiply(bands[b - 1].output, multiplyConj(own, down));
            if (b >= reach) {
                const Complex far = interpolated(map[b].inputBin - reach * t, input);
                phase += multiply(bands[b - reach].output, multiplyConj(own, far));
            }
        }
        if (b < count - 1) {
            const float t = draw();
            const Complex up = interpolated(map[b + 1].inputBin - t, input);
            const Complex next = predictions[b + 1].input;
            phase += multiplyConj(bands[b + 1].output, multiplyConj(next, up));
            if (b < count - reach) {
                const Complex far = interpolated(map[b + reach].inputBin - reach * t, input);
                const Complex beyond = predictions[b + reach].input;
                phase += multiplyConj(bands[b + reach].output, multiplyConj(beyond, far));
            }
        }
        float norm = squaredNorm(phase);
        if (norm <= kTiny) {
            phase = own;
            norm = squaredNorm(own) + kTiny;
        }
        bands[b].output = phase * std::sqrt(predictions[b].energy / norm);
    }
}

}
