#pragma once

#include <complex>

namespace lumiaro {

// Plain products of complex floats. The library's operator* checks for infinities on every call,
// which costs more than the arithmetic; these samples are always finite.
inline std::complex<float> multiply(std::complex<float> a, std::complex<float> b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

/// a × conj(b)
inline std::complex<float> multiplyConj(std::complex<float> a, std::complex<float> b)
{
    return {a.real() * b.real() + a.imag() * b.imag(), a.imag() * b.real() - a.real() * b.imag()};
}

inline float squaredNorm(std::complex<float> a)
{
    return a.real() * a.real() + a.imag() * a.imag();
}

}
