#include "voicechanger/engine/HalfBinRealFft.h"

#include "voicechanger/engine/ComplexMath.h"

#include <cmath>
#include <numbers>

namespace lumiaro {

HalfBinRealFft::HalfBinRealFft(std::size_t length)
    : m_length(length)
    , m_fft(length / 2)
    , m_rotation(length / 2)
    , m_split(length / 2)
    , m_work(length / 2)
{
    const double n = double(length);
    for (std::size_t j = 0; j < length / 2; ++j) {
        const double rotation = -2 * std::numbers::pi * double(j) / n;
        const double split = -2 * std::numbers::pi * (double(j) + 0.5) / n;
        m_rotation[j] = {float(std::cos(rotation)), float(std::sin(rotation))};
        m_split[j] = {float(std::cos(split)), float(std::sin(split))};
    }
}

// The even and odd samples travel as the real and imaginary parts of one complex sequence. Each
// of their half-bin spectra is conjugate-symmetric about the middle (E[h−1−k] = conj E[k]), which
// separates them again.
void HalfBinRealFft::forward(std::span<const float> time, std::span<Complex> bins)
{
    const std::size_t half = m_length / 2;
    for (std::size_t j = 0; j < half; ++j)
        m_work[j] = multiply({time[2 * j], time[2 * j + 1]}, m_rotation[j]);
    m_fft.forward(m_work);
    for (std::size_t k = 0; k < half; ++k) {
        const Complex a = m_work[k];
        const Complex b = std::conj(m_work[half - 1 - k]);
        const Complex even = 0.5f * (a + b);
        const Complex difference = 0.5f * (a - b);
        const Complex odd = {difference.imag(), -difference.real()}; // difference / i
        bins[k] = even + multiply(m_split[k], odd);
    }
}

void HalfBinRealFft::inverse(std::span<const Complex> bins, std::span<float> time)
{
    const std::size_t half = m_length / 2;
    for (std::size_t k = 0; k < half; ++k) {
        const Complex a = bins[k];
        const Complex b = std::conj(bins[half - 1 - k]);
        const Complex even = 0.5f * (a + b);
        const Complex odd = multiplyConj(0.5f * (a - b), m_split[k]);
        m_work[k] = even + Complex{-odd.imag(), odd.real()}; // even + i·odd
    }
    m_fft.inverse(m_work);
    for (std::size_t j = 0; j < half; ++j) {
        const Complex value = multiplyConj(m_work[j], m_rotation[j]);
        time[2 * j] = 2 * value.real();
        time[2 * j + 1] = 2 * value.imag();
    }
}

}
