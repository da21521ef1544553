#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace lumiaro {

/// An unnormalised complex FFT of a length 2^k × m with m in {1, 3, 5}. Tables and work space are
/// made once, so a transform allocates nothing.
class SplitComplexFft {
public:
    using Complex = std::complex<float>;

    /// False when the length has another odd factor.
    static bool supports(std::size_t length);

    explicit SplitComplexFft(std::size_t length = 1);

    std::size_t length() const { return m_length; }

    /// X[k] = Σ x[n] e^(−2πi nk/N), in place.
    void forward(std::span<Complex> data);
    /// x[n] = Σ X[k] e^(+2πi nk/N), in place, without the 1/N.
    void inverse(std::span<Complex> data);

private:
    struct Stage {
        std::size_t radix;
        std::size_t span; // the length of the sub-transform that this stage splits
        std::size_t twiddles; // offset into m_twiddles
    };

    void run(Complex* data);

    std::size_t m_length;
    std::vector<Stage> m_stages;
    std::vector<Complex> m_twiddles;
    std::vector<Complex> m_work;
};

}
