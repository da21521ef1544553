#include "voicechanger/engine/StretchSpectrum.h"

#include "voicechanger/engine/ComplexMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumiaro {

namespace {

using Complex = StretchSpectrum::Complex;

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

/// A complex value in two registers. Its arithmetic is that of std::complex<float>, written out
/// so that the hot loops keep the parts apart instead of packing and unpacking them.
struct Parts {
    float re = 0;
    float im = 0;

    static Parts at(const Complex* column, int index)
    {
        return {column[index].real(), column[index].imag()};
    }
    static Parts of(Complex value) { return {value.real(), value.imag()}; }
    Complex complex() const { return {re, im}; }
};

Parts operator+(Parts a, Parts b)
{
    return {a.re + b.re, a.im + b.im};
}

Parts operator-(Parts a, Parts b)
{
    return {a.re - b.re, a.im - b.im};
}

Parts operator*(Parts a, float x)
{
    return {a.re * x, a.im * x};
}

Parts times(Parts a, Parts b)
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

/// a × conj(b)
Parts timesConj(Parts a, Parts b)
{
    return {a.re * b.re + a.im * b.im, a.im * b.re - a.re * b.im};
}

float norm(Parts a)
{
    return a.re * a.re + a.im * a.im;
}

/// A fractional band position: the band below it and the share of the band above.
struct Between {
    int lo;
    float t;

    explicit Between(float position)
        : lo(floorToInt(position))
        , t(position - float(lo))
    {
    }

    // Linear interpolation between two bands, with silence outside the spectrum. Nearly every
    // position lies inside, so that case is tested once and the edges take the slow branch.
    float of(const float* column, int count) const
    {
        if (unsigned(lo) < unsigned(count - 1)) [[likely]] {
            const float a = column[lo];
            return a + (column[lo + 1] - a) * t;
        }
        const float a = lo >= 0 && lo < count ? column[lo] : 0.0f;
        const float c = lo + 1 >= 0 && lo + 1 < count ? column[lo + 1] : 0.0f;
        return a + (c - a) * t;
    }

    Parts of(const Complex* column, int count) const
    {
        if (unsigned(lo) < unsigned(count - 1)) [[likely]] {
            const Parts a = Parts::at(column, lo);
            return a + (Parts::at(column, lo + 1) - a) * t;
        }
        const Parts a = lo >= 0 && lo < count ? Parts::at(column, lo) : Parts{};
        const Parts c = lo + 1 >= 0 && lo + 1 < count ? Parts::at(column, lo + 1) : Parts{};
        return a + (c - a) * t;
    }
};

}

StretchSpectrum::StretchSpectrum(std::uint32_t seed)
    : m_random(seed)
{
}

void StretchSpectrum::configure(int fftSize, int interval)
{
    m_fftSize = fftSize;
    m_interval = interval;
    const std::size_t count = std::size_t(fftSize / 2);
    m_bands.input.assign(count, {});
    m_bands.prevInput.assign(count, {});
    m_bands.output.assign(count, {});
    m_bands.inputEnergy.assign(count, 0.0f);
    m_predictions.energy.assign(count, 0.0f);
    m_predictions.input.assign(count, {});
    m_map.assign(count, {});
    m_smoothed.assign(count, 0.0f);
    m_carry = 0;
    m_peaks.clear();
    m_peaks.reserve(std::size_t(fftSize / 4));
    m_rotations.assign(count, {});
    makeRotations();
    m_neighbours.assign(count, {});
}

void StretchSpectrum::clearBands()
{
    std::fill(m_bands.input.begin(), m_bands.input.end(), Complex{});
    std::fill(m_bands.prevInput.begin(), m_bands.prevInput.end(), Complex{});
    std::fill(m_bands.output.begin(), m_bands.output.end(), Complex{});
    std::fill(m_bands.inputEnergy.begin(), m_bands.inputEnergy.end(), 0.0f);
}

void StretchSpectrum::process(bool newSpectrum, bool mappedFrequencies, float timeFactor)
{
    if (newSpectrum)
        advancePhases();
    if (mappedFrequencies) {
        findPeaks();
        mapFromPeaks();
    } else {
        const int count = bandCount();
        for (int b = 0; b < count; ++b) {
            m_bands.inputEnergy[b] = squaredNorm(m_bands.input[b]);
            m_map[b] = {float(b), 1.0f};
        }
    }
    predict();
    phaseFromNeighbours(std::max(timeFactor, kMinimumTimeFactor));
    if (newSpectrum)
        m_bands.prevInput = m_bands.input;
}

// A sinusoid at a band's centre turns by 2π·H·(b + ½)/N over one interval. The rotations are the
// same for every block, so they are built up band by band once, when the sizes are set.
void StretchSpectrum::makeRotations()
{
    const double n = m_fftSize;
    const double start = 2 * std::numbers::pi * m_interval * 0.5 / n;
    const double step = 2 * std::numbers::pi * m_interval / n;
    Complex rotation{float(std::cos(start)), float(std::sin(start))};
    const Complex increment{float(std::cos(step)), float(std::sin(step))};
    for (Complex& band : m_rotations) {
        band = rotation;
        rotation = multiply(rotation, increment);
    }
}

void StretchSpectrum::advancePhases()
{
    const int count = bandCount();
    const Complex* const rotations = m_rotations.data();
    Complex* const output = m_bands.output.data();
    Complex* const prevInput = m_bands.prevInput.data();
    for (int b = 0; b < count; ++b) {
        output[b] = multiply(output[b], rotations[b]);
        prevInput[b] = multiply(prevInput[b], rotations[b]);
    }
}

void StretchSpectrum::findPeaks()
{
    const int count = bandCount();
    const Complex* const input = m_bands.input.data();
    // The energy of a band is its input energy.
    float* const energy = m_bands.inputEnergy.data();
    // The carry lives in a register: stores through the float pointer could otherwise alias it.
    float carry = 0;
    float* const smoothed = m_smoothed.data();
    for (int b = 0; b < count; ++b) {
        energy[b] = squaredNorm(input[b]);
        smoothed[b] = energy[b];
    }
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
        if (!(energy[b] > smoothed[b])) {
            ++b;
            continue;
        }
        float weighted = 0, total = 0;
        for (; b < count && energy[b] > smoothed[b]; ++b) {
            weighted += float(b) * energy[b];
            total += energy[b];
        }
        const float input = weighted / total;
        if (m_peaks.size() < m_peaks.capacity())
            m_peaks.push_back({input, (input + 0.5f) * m_factor - 0.5f});
    }
}

void StretchSpectrum::mapFromPeaks()
{
    const int count = bandCount();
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

// Each band's previous output moves on by the phase change the input showed at its mapped
// position, scaled to the energy found there.
void StretchSpectrum::predict()
{
    const int count = bandCount();
    const Complex* const input = m_bands.input.data();
    const Complex* const prevInput = m_bands.prevInput.data();
    const float* const inputEnergy = m_bands.inputEnergy.data();
    Complex* const output = m_bands.output.data();
    float* const energy = m_predictions.energy.data();
    Complex* const predicted = m_predictions.input.data();
    for (int b = 0; b < count; ++b) {
        const Between x(m_map[b].inputBin);
        const float oldEnergy = energy[b];
        energy[b] = x.of(inputEnergy, count) * std::max(0.0f, m_map[b].freqGrad);
        const Parts prediction = x.of(input, count);
        predicted[b] = prediction.complex();
        const Parts twist = timesConj(prediction, x.of(prevInput, count));
        const Parts turned = times(Parts::at(output, b), twist);
        const float scale = std::max(oldEnergy, energy[b]) + kTiny;
        output[b] = {turned.re / scale, turned.im / scale};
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
        drawnNeighbourTerms(timeFactor);
    else
        neighbourTerms(timeFactor);
    walkBands();
}

// Every draw in the order of the walk: below, then above, band by band.
void StretchSpectrum::drawnNeighbourTerms(float timeFactor)
{
    const int count = bandCount();
    const int reach = neighbourReach();
    const Complex* const input = m_bands.input.data();
    const Complex* const output = m_bands.output.data();
    const Complex* const predicted = m_predictions.input.data();
    const StretchMapPoint* const map = m_map.data();
    Neighbours* const neighbours = m_neighbours.data();
    for (int b = 0; b < count; ++b) {
        Neighbours& n = neighbours[b];
        const Parts own = Parts::at(predicted, b);
        if (b > 0) {
            const float t = drawTimeFactor(timeFactor);
            n.down = timesConj(own, Between(map[b].inputBin - t).of(input, count)).complex();
            if (b >= reach) {
                const Parts far = Between(map[b].inputBin - reach * t).of(input, count);
                n.farDown = timesConj(own, far).complex();
            }
        }
        if (b < count - 1) {
            const float t = drawTimeFactor(timeFactor);
            const Parts up = Between(map[b + 1].inputBin - t).of(input, count);
            const Parts next = timesConj(Parts::at(predicted, b + 1), up);
            n.up = timesConj(Parts::at(output, b + 1), next).complex();
            if (b < count - reach) {
                const Parts far = Between(map[b + reach].inputBin - reach * t).of(input, count);
                const Parts beyond = timesConj(Parts::at(predicted, b + reach), far);
                n.farUp = timesConj(Parts::at(output, b + reach), beyond).complex();
            }
        }
    }
}

// With one time factor for every band, the term a band takes from the band above is the one that
// band takes from below, seen from the other side: each band's two lookups serve four terms.
void StretchSpectrum::neighbourTerms(float t)
{
    const int count = bandCount();
    const int reach = neighbourReach();
    const Complex* const input = m_bands.input.data();
    const Complex* const output = m_bands.output.data();
    const Complex* const predicted = m_predictions.input.data();
    const StretchMapPoint* const map = m_map.data();
    Neighbours* const neighbours = m_neighbours.data();
    for (int b = 0; b < count; ++b) {
        Neighbours& n = neighbours[b];
        const Parts own = Parts::at(predicted, b);
        const Parts down = timesConj(own, Between(map[b].inputBin - t).of(input, count));
        const Parts far = timesConj(own, Between(map[b].inputBin - reach * t).of(input, count));
        n.down = down.complex();
        n.farDown = far.complex();
        const Parts previous = Parts::at(output, b);
        if (b > 0)
            neighbours[b - 1].up = timesConj(previous, down).complex();
        if (b >= reach)
            neighbours[b - reach].farUp = timesConj(previous, far).complex();
    }
}

// The bands are walked in order: each takes its lower neighbours' new output and its upper
// neighbours' previous one, so only the terms from below wait for the walk.
void StretchSpectrum::walkBands()
{
    const int count = bandCount();
    const int reach = neighbourReach();
    Complex* const output = m_bands.output.data();
    const float* const energy = m_predictions.energy.data();
    const Complex* const predicted = m_predictions.input.data();
    const Neighbours* const neighbours = m_neighbours.data();
    // The band just done stays in registers: the walk waits on it.
    Parts below{};
    for (int b = 0; b < count; ++b) {
        const Neighbours& n = neighbours[b];
        Parts phase{};
        if (b > 0) {
            phase = phase + times(below, Parts::of(n.down));
            if (b >= reach)
                phase = phase + times(Parts::at(output, b - reach), Parts::of(n.farDown));
        }
        if (b < count - 1) {
            phase = phase + Parts::of(n.up);
            if (b < count - reach)
                phase = phase + Parts::of(n.farUp);
        }
        // Most high bands are silent; a choice instead of a branch keeps the walk from guessing.
        const Parts own = Parts::at(predicted, b);
        const float size = norm(phase);
        const bool silent = size <= kTiny;
        const Parts chosen{silent ? own.re : phase.re, silent ? own.im : phase.im};
        const float chosenSize = silent ? norm(own) + kTiny : size;
        below = chosen * std::sqrt(energy[b] / chosenSize);
        output[b] = below.complex();
    }
}

int StretchSpectrum::neighbourReach() const
{
    return int(std::lround(double(m_fftSize) / m_interval));
}

}
