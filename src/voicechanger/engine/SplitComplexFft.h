#pragma once

#include <cstddef>
#include <vector>

namespace lumiaro {

/// An unnormalised complex FFT of a length 2^k × m with m in {1, 3, 5}, on split real and
/// imaginary parts so that each stage streams through plain float arrays. Tables and work space
/// are made once, so a transform allocates nothing.
class SplitComplexFft {
public:
    /// False when the length has another odd factor.
    static bool supports(std::size_t length);

    explicit SplitComplexFft(std::size_t length = 1);

    std::size_t length() const { return m_length; }

    /// X[k] = Σ x[n] e^(−2πi nk/N), in place; each array holds `length()` floats.
    void forward(float* re, float* im);
    /// x[n] = Σ X[k] e^(+2πi nk/N), in place, without the 1/N.
    void inverse(float* re, float* im);

private:
    struct Stage {
        std::size_t radix;
        std::size_t quarter; // the sub-transforms' length after this stage splits them
        std::size_t twiddles; // offset into the twiddle tables
    };

    std::size_t m_length;
    std::vector<Stage> m_stages;
    std::vector<float> m_twiddleRe;
    std::vector<float> m_twiddleIm;
    std::vector<float> m_workRe;
    std::vector<float> m_workIm;
};

}
