#include "voicechanger/engine/SplitComplexFft.h"

#include "voicechanger/engine/ComplexMath.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace lumiaro {

namespace {

std::vector<std::size_t> radices(std::size_t length)
{
    std::vector<std::size_t> found;
    for (const std::size_t odd : {5u, 3u}) {
        if (length % odd == 0) {
            found.push_back(odd);
            length /= odd;
        }
    }
    while (length % 2 == 0 && length > 1) {
        found.push_back(2);
        length /= 2;
    }
    return found;
}

// Unit roots of order 3 and 5 used by the small butterflies.
const float kSin60 = float(std::sin(std::numbers::pi / 3));
const float kCos72 = float(std::cos(2 * std::numbers::pi / 5));
const float kSin72 = float(std::sin(2 * std::numbers::pi / 5));
const float kCos144 = float(std::cos(4 * std::numbers::pi / 5));
const float kSin144 = float(std::sin(4 * std::numbers::pi / 5));

using Complex = SplitComplexFft::Complex;

// Multiplication by −i.
Complex minusI(Complex a)
{
    return {a.imag(), -a.real()};
}

void butterfly2(Complex* a)
{
    const Complex x0 = a[0], x1 = a[1];
    a[0] = x0 + x1;
    a[1] = x0 - x1;
}

void butterfly3(Complex* a)
{
    const Complex s = a[1] + a[2];
    const Complex d = a[1] - a[2];
    const Complex m = a[0] - 0.5f * s;
    a[0] = a[0] + s;
    a[1] = m + kSin60 * minusI(d);
    a[2] = m - kSin60 * minusI(d);
}

void butterfly5(Complex* a)
{
    const Complex s1 = a[1] + a[4], d1 = a[1] - a[4];
    const Complex s2 = a[2] + a[3], d2 = a[2] - a[3];
    const Complex m1 = a[0] + kCos72 * s1 + kCos144 * s2;
    const Complex m2 = a[0] + kCos144 * s1 + kCos72 * s2;
    const Complex n1 = minusI(kSin72 * d1 + kSin144 * d2);
    const Complex n2 = minusI(kSin144 * d1 - kSin72 * d2);
    a[0] = a[0] + s1 + s2;
    a[1] = m1 + n1;
    a[4] = m1 - n1;
    a[2] = m2 + n2;
    a[3] = m2 - n2;
}

// The common stage, without the general butterfly's lanes.
void radix2Stage(const Complex* from, Complex* to, std::size_t half, std::size_t stride,
                 const Complex* twiddle)
{
    for (std::size_t p = 0; p < half; ++p) {
        const Complex w = twiddle[p];
        const Complex* a = from + stride * p;
        const Complex* b = from + stride * (p + half);
        Complex* sum = to + stride * (2 * p);
        Complex* difference = sum + stride;
        for (std::size_t q = 0; q < stride; ++q) {
            sum[q] = a[q] + b[q];
            difference[q] = multiply(a[q] - b[q], w);
        }
    }
}

}

bool SplitComplexFft::supports(std::size_t length)
{
    if (length == 0)
        return false;
    for (const std::size_t odd : {5u, 3u}) {
        if (length % odd == 0)
            length /= odd;
    }
    while (length % 2 == 0)
        length /= 2;
    return length == 1;
}

SplitComplexFft::SplitComplexFft(std::size_t length)
    : m_length(length)
    , m_work(length)
{
    std::size_t span = length;
    for (const std::size_t radix : radices(length)) {
        // The stage combines `radix` interleaved sub-sequences of a transform of length `span`,
        // turning output k of butterfly p into y[radix·p + k] scaled by w^(p·k).
        const std::size_t quarter = span / radix;
        m_stages.push_back({radix, span, m_twiddles.size()});
        for (std::size_t p = 0; p < quarter; ++p) {
            for (std::size_t k = 1; k < radix; ++k) {
                const double angle = -2 * std::numbers::pi * double(p * k) / double(span);
                m_twiddles.emplace_back(float(std::cos(angle)), float(std::sin(angle)));
            }
        }
        span = quarter;
    }
}

void SplitComplexFft::forward(std::span<Complex> data)
{
    run(data.data());
}

void SplitComplexFft::inverse(std::span<Complex> data)
{
    for (Complex& value : data)
        value = std::conj(value);
    run(data.data());
    for (Complex& value : data)
        value = std::conj(value);
}

// Stockham autosort: each stage reads one buffer and writes the other, and the result comes out
// in natural order.
void SplitComplexFft::run(Complex* data)
{
    Complex* from = data;
    Complex* to = m_work.data();
    std::size_t stride = 1;
    Complex lanes[5];
    for (const Stage& stage : m_stages) {
        const std::size_t r = stage.radix;
        const std::size_t quarter = stage.span / r;
        const Complex* twiddle = m_twiddles.data() + stage.twiddles;
        if (r == 2) {
            radix2Stage(from, to, quarter, stride, twiddle);
            std::swap(from, to);
            stride *= r;
            continue;
        }
        for (std::size_t p = 0; p < quarter; ++p, twiddle += r - 1) {
            for (std::size_t q = 0; q < stride; ++q) {
                for (std::size_t j = 0; j < r; ++j)
                    lanes[j] = from[q + stride * (p + j * quarter)];
                if (r == 2)
                    butterfly2(lanes);
                else if (r == 3)
                    butterfly3(lanes);
                else
                    butterfly5(lanes);
                to[q + stride * (r * p)] = lanes[0];
                for (std::size_t k = 1; k < r; ++k)
                    to[q + stride * (r * p + k)] = multiply(lanes[k], twiddle[k - 1]);
            }
        }
        std::swap(from, to);
        stride *= r;
    }
    if (from != data) {
        for (std::size_t i = 0; i < m_length; ++i)
            data[i] = from[i];
    }
}

}
