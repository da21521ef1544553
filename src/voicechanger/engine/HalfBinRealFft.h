#pragma once

#include "voicechanger/engine/SplitComplexFft.h"

#include <complex>
#include <span>
#include <vector>

namespace lumiaro {

/// A real FFT whose bins sit half a bin up: N samples give N/2 bins
/// X[k] = Σ x[n] e^(−2πi n(k + ½)/N), so bin k is centred at (k + ½)/N cycles per sample. Neither
/// direction scales: the inverse of the forward transform is N times the input. The transform is
/// anti-periodic, so a sample moved across the end of the buffer changes sign.
class HalfBinRealFft {
public:
    using Complex = std::complex<float>;

    /// `length` is even, and half of it a length that SplitComplexFft supports.
    explicit HalfBinRealFft(std::size_t length = 2);

    std::size_t length() const { return m_length; }

    void forward(std::span<const float> time, std::span<Complex> bins);
    /// y[n] = 2 Re Σ X[k] e^(+2πi n(k + ½)/N)
    void inverse(std::span<const Complex> bins, std::span<float> time);

private:
    std::size_t m_length;
    SplitComplexFft m_fft;
    // e^(−2πi j/N): the half-bin shift of sample pair j
    std::vector<float> m_rotationRe;
    std::vector<float> m_rotationIm;
    // e^(−2πi (k + ½)/N): the odd samples' phase in bin k
    std::vector<float> m_splitRe;
    std::vector<float> m_splitIm;
    std::vector<float> m_workRe;
    std::vector<float> m_workIm;
};

}
