#include "voicechanger/engine/HalfBinRealFft.h"

#include <cmath>
#include <numbers>

namespace lumiaro {

HalfBinRealFft::HalfBinRealFft(std::size_t length)
    : m_length(length)
    , m_fft(length / 2)
    , m_rotationRe(length / 2)
    , m_rotationIm(length / 2)
    , m_splitRe(length / 2)
    , m_splitIm(length / 2)
    , m_workRe(length / 2)
    , m_workIm(length / 2)
{
    const double n = double(length);
    for (std::size_t j = 0; j < length / 2; ++j) {
        const double rotation = -2 * std::numbers::pi * double(j) / n;
        const double split = -2 * std::numbers::pi * (double(j) + 0.5) / n;
        m_rotationRe[j] = float(std::cos(rotation));
        m_rotationIm[j] = float(std::sin(rotation));
        m_splitRe[j] = float(std::cos(split));
        m_splitIm[j] = float(std::sin(split));
    }
}

// The even and odd samples travel as the real and imaginary parts of one complex sequence. Each
// of their half-bin spectra is conjugate-symmetric about the middle (E[h−1−k] = conj E[k]), which
// separates them again.
void HalfBinRealFft::forward(std::span<const float> time, std::span<Complex> bins)
{
    const std::size_t half = m_length / 2;
    const float* __restrict x = time.data();
    float* __restrict re = m_workRe.data();
    float* __restrict im = m_workIm.data();
    const float* __restrict cr = m_rotationRe.data();
    const float* __restrict ci = m_rotationIm.data();
    for (std::size_t j = 0; j < half; ++j) {
        const float xr = x[2 * j], xi = x[2 * j + 1];
        re[j] = xr * cr[j] - xi * ci[j];
        im[j] = xr * ci[j] + xi * cr[j];
    }
    m_fft.forward(re, im);
    // The bins are written through their parts, which std::complex lays out in this order.
    float* __restrict out = reinterpret_cast<float*>(bins.data());
    const float* __restrict sr = m_splitRe.data();
    const float* __restrict si = m_splitIm.data();
    for (std::size_t k = 0; k < half; ++k) {
        const float ar = re[k], ai = im[k];
        const float br = re[half - 1 - k], bi = -im[half - 1 - k];
        const float evenR = 0.5f * (ar + br), evenI = 0.5f * (ai + bi);
        const float diffR = 0.5f * (ar - br), diffI = 0.5f * (ai - bi);
        // difference / i
        const float oddR = diffI, oddI = -diffR;
        out[2 * k] = evenR + (sr[k] * oddR - si[k] * oddI);
        out[2 * k + 1] = evenI + (sr[k] * oddI + si[k] * oddR);
    }
}

void HalfBinRealFft::inverse(std::span<const Complex> bins, std::span<float> time)
{
    const std::size_t half = m_length / 2;
    const float* __restrict in = reinterpret_cast<const float*>(bins.data());
    float* __restrict re = m_workRe.data();
    float* __restrict im = m_workIm.data();
    const float* __restrict sr = m_splitRe.data();
    const float* __restrict si = m_splitIm.data();
    for (std::size_t k = 0; k < half; ++k) {
        const float ar = in[2 * k], ai = in[2 * k + 1];
        const float br = in[2 * (half - 1 - k)], bi = -in[2 * (half - 1 - k) + 1];
        const float evenR = 0.5f * (ar + br), evenI = 0.5f * (ai + bi);
        const float diffR = 0.5f * (ar - br), diffI = 0.5f * (ai - bi);
        // difference × conj(split)
        const float oddR = diffR * sr[k] + diffI * si[k];
        const float oddI = diffI * sr[k] - diffR * si[k];
        // even + i·odd
        re[k] = evenR - oddI;
        im[k] = evenI + oddR;
    }
    m_fft.inverse(re, im);
    float* __restrict y = time.data();
    const float* __restrict cr = m_rotationRe.data();
    const float* __restrict ci = m_rotationIm.data();
    for (std::size_t j = 0; j < half; ++j) {
        // work × conj(rotation), doubled
        y[2 * j] = 2 * (re[j] * cr[j] + im[j] * ci[j]);
        y[2 * j + 1] = 2 * (im[j] * cr[j] - re[j] * ci[j]);
    }
}

}
