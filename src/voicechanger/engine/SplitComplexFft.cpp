#include "voicechanger/engine/SplitComplexFft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace lumiaro {

namespace {

// Fours first where they fit, so that a transform of 4^k takes k passes; a leftover two comes
// last, where its runs are longest.
std::vector<std::size_t> radices(std::size_t length)
{
    std::vector<std::size_t> found;
    for (const std::size_t odd : {5u, 3u}) {
        if (length % odd == 0) {
            found.push_back(odd);
            length /= odd;
        }
    }
    while (length % 4 == 0) {
        found.push_back(4);
        length /= 4;
    }
    if (length == 2)
        found.push_back(2);
    return found;
}

// Unit roots of order 3 and 5 used by the small butterflies.
const float kSin60 = float(std::sin(std::numbers::pi / 3));
const float kCos72 = float(std::cos(2 * std::numbers::pi / 5));
const float kSin72 = float(std::sin(2 * std::numbers::pi / 5));
const float kCos144 = float(std::cos(4 * std::numbers::pi / 5));
const float kSin144 = float(std::sin(4 * std::numbers::pi / 5));

void twiddle(float& re, float& im, float wRe, float wIm)
{
    const float r = re * wRe - im * wIm;
    im = re * wIm + im * wRe;
    re = r;
}

// Each butterfly reads its `radix` sub-sequences from x, `step` apart, and writes its outputs to
// y, `s` apart; each runs `s` consecutive values. The two hot ones hand every run to a loop of
// its own pointers, which the compiler then knows apart and vectorises.

void radix2Run(const float* __restrict ar, const float* __restrict ai, const float* __restrict br,
               const float* __restrict bi, float* __restrict sumR, float* __restrict sumI,
               float* __restrict diffR, float* __restrict diffI, std::size_t s, float wr, float wi)
{
    for (std::size_t q = 0; q < s; ++q) {
        sumR[q] = ar[q] + br[q];
        sumI[q] = ai[q] + bi[q];
        float dr = ar[q] - br[q], di = ai[q] - bi[q];
        twiddle(dr, di, wr, wi);
        diffR[q] = dr;
        diffI[q] = di;
    }
}

void radix2(const float* xr, const float* xi, float* yr, float* yi, std::size_t s, std::size_t step,
            const float* wRe, const float* wIm, std::size_t)
{
    radix2Run(xr, xi, xr + step, xi + step, yr, yi, yr + s, yi + s, s, wRe[0], wIm[0]);
}

void radix4Run(const float* __restrict a0r, const float* __restrict a0i,
               const float* __restrict a1r, const float* __restrict a1i,
               const float* __restrict a2r, const float* __restrict a2i,
               const float* __restrict a3r, const float* __restrict a3i, float* __restrict y0r,
               float* __restrict y0i, float* __restrict y1r, float* __restrict y1i,
               float* __restrict y2r, float* __restrict y2i, float* __restrict y3r,
               float* __restrict y3i, std::size_t s, const float* wRe, const float* wIm,
               std::size_t wStep)
{
    const float w1r = wRe[0], w1i = wIm[0], w2r = wRe[wStep], w2i = wIm[wStep];
    const float w3r = wRe[2 * wStep], w3i = wIm[2 * wStep];
    for (std::size_t q = 0; q < s; ++q) {
        const float t0r = a0r[q] + a2r[q], t0i = a0i[q] + a2i[q];
        const float t1r = a0r[q] - a2r[q], t1i = a0i[q] - a2i[q];
        const float t2r = a1r[q] + a3r[q], t2i = a1i[q] + a3i[q];
        // (a1 − a3) · (−i)
        const float t3r = a1i[q] - a3i[q], t3i = a3r[q] - a1r[q];
        y0r[q] = t0r + t2r;
        y0i[q] = t0i + t2i;
        float b1r = t1r + t3r, b1i = t1i + t3i;
        float b2r = t0r - t2r, b2i = t0i - t2i;
        float b3r = t1r - t3r, b3i = t1i - t3i;
        twiddle(b1r, b1i, w1r, w1i);
        twiddle(b2r, b2i, w2r, w2i);
        twiddle(b3r, b3i, w3r, w3i);
        y1r[q] = b1r;
        y1i[q] = b1i;
        y2r[q] = b2r;
        y2i[q] = b2i;
        y3r[q] = b3r;
        y3i[q] = b3i;
    }
}

void radix4(const float* xr, const float* xi, float* yr, float* yi, std::size_t s, std::size_t step,
            const float* wRe, const float* wIm, std::size_t wStep)
{
    radix4Run(xr, xi, xr + step, xi + step, xr + 2 * step, xi + 2 * step, xr + 3 * step,
              xi + 3 * step, yr, yi, yr + s, yi + s, yr + 2 * s, yi + 2 * s, yr + 3 * s, yi + 3 * s,
              s, wRe, wIm, wStep);
}

/// The first radix-4 stage, where every run is one value long: the butterflies side by side
/// instead, with outputs four apart.
void radix4First(const float* __restrict xr, const float* __restrict xi, float* __restrict yr,
                 float* __restrict yi, std::size_t quarter, const float* __restrict wRe,
                 const float* __restrict wIm)
{
    const std::size_t m = quarter;
    for (std::size_t p = 0; p < m; ++p) {
        const float t0r = xr[p] + xr[p + 2 * m], t0i = xi[p] + xi[p + 2 * m];
        const float t1r = xr[p] - xr[p + 2 * m], t1i = xi[p] - xi[p + 2 * m];
        const float t2r = xr[p + m] + xr[p + 3 * m], t2i = xi[p + m] + xi[p + 3 * m];
        const float t3r = xi[p + m] - xi[p + 3 * m], t3i = xr[p + 3 * m] - xr[p + m];
        float b1r = t1r + t3r, b1i = t1i + t3i;
        float b2r = t0r - t2r, b2i = t0i - t2i;
        float b3r = t1r - t3r, b3i = t1i - t3i;
        twiddle(b1r, b1i, wRe[p], wIm[p]);
        twiddle(b2r, b2i, wRe[m + p], wIm[m + p]);
        twiddle(b3r, b3i, wRe[2 * m + p], wIm[2 * m + p]);
        yr[4 * p] = t0r + t2r;
        yi[4 * p] = t0i + t2i;
        yr[4 * p + 1] = b1r;
        yi[4 * p + 1] = b1i;
        yr[4 * p + 2] = b2r;
        yi[4 * p + 2] = b2i;
        yr[4 * p + 3] = b3r;
        yi[4 * p + 3] = b3i;
    }
}

void radix3(const float* __restrict xr, const float* __restrict xi, float* __restrict yr,
            float* __restrict yi, std::size_t s, std::size_t step, const float* wRe,
            const float* wIm, std::size_t wStep)
{
    for (std::size_t q = 0; q < s; ++q) {
        const float sr = xr[q + step] + xr[q + 2 * step], si = xi[q + step] + xi[q + 2 * step];
        const float dr = xr[q + step] - xr[q + 2 * step], di = xi[q + step] - xi[q + 2 * step];
        const float mr = xr[q] - 0.5f * sr, mi = xi[q] - 0.5f * si;
        // kSin60 · (d · (−i))
        const float nr = kSin60 * di, ni = -kSin60 * dr;
        yr[q] = xr[q] + sr;
        yi[q] = xi[q] + si;
        float y1r = mr + nr, y1i = mi + ni, y2r = mr - nr, y2i = mi - ni;
        twiddle(y1r, y1i, wRe[0], wIm[0]);
        twiddle(y2r, y2i, wRe[wStep], wIm[wStep]);
        yr[s + q] = y1r;
        yi[s + q] = y1i;
        yr[2 * s + q] = y2r;
        yi[2 * s + q] = y2i;
    }
}

void radix5(const float* __restrict x0r, const float* __restrict x0i, float* __restrict y0r,
            float* __restrict y0i, std::size_t s, std::size_t step, const float* wRe,
            const float* wIm, std::size_t wStep)
{
    for (std::size_t q = 0; q < s; ++q) {
        const float* xr = x0r + q;
        const float* xi = x0i + q;
        const float s1r = xr[step] + xr[4 * step], s1i = xi[step] + xi[4 * step];
        const float d1r = xr[step] - xr[4 * step], d1i = xi[step] - xi[4 * step];
        const float s2r = xr[2 * step] + xr[3 * step], s2i = xi[2 * step] + xi[3 * step];
        const float d2r = xr[2 * step] - xr[3 * step], d2i = xi[2 * step] - xi[3 * step];
        const float m1r = xr[0] + kCos72 * s1r + kCos144 * s2r;
        const float m1i = xi[0] + kCos72 * s1i + kCos144 * s2i;
        const float m2r = xr[0] + kCos144 * s1r + kCos72 * s2r;
        const float m2i = xi[0] + kCos144 * s1i + kCos72 * s2i;
        // (kSin72 · d1 + kSin144 · d2) · (−i) and (kSin144 · d1 − kSin72 · d2) · (−i)
        const float u1r = kSin72 * d1r + kSin144 * d2r, u1i = kSin72 * d1i + kSin144 * d2i;
        const float u2r = kSin144 * d1r - kSin72 * d2r, u2i = kSin144 * d1i - kSin72 * d2i;
        const float n1r = u1i, n1i = -u1r, n2r = u2i, n2i = -u2r;
        float* yr = y0r + q;
        float* yi = y0i + q;
        yr[0] = xr[0] + s1r + s2r;
        yi[0] = xi[0] + s1i + s2i;
        float outs[4][2] = {{m1r + n1r, m1i + n1i},
                            {m2r + n2r, m2i + n2i},
                            {m2r - n2r, m2i - n2i},
                            {m1r - n1r, m1i - n1i}};
        for (std::size_t k = 0; k < 4; ++k) {
            twiddle(outs[k][0], outs[k][1], wRe[k * wStep], wIm[k * wStep]);
            yr[(k + 1) * s] = outs[k][0];
            yi[(k + 1) * s] = outs[k][1];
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
    , m_workRe(length)
    , m_workIm(length)
{
    std::size_t span = length;
    for (const std::size_t radix : radices(length)) {
        // The stage combines `radix` interleaved sub-sequences of a transform of length `span`,
        // turning output k of butterfly p into y[radix·p + k] scaled by w^(p·k).
        const std::size_t quarter = span / radix;
        // Its twiddles w^(p·k) by k, then by p.
        m_stages.push_back({radix, quarter, m_twiddleRe.size()});
        for (std::size_t k = 1; k < radix; ++k) {
            for (std::size_t p = 0; p < quarter; ++p) {
                const double angle = -2 * std::numbers::pi * double(p * k) / double(span);
                m_twiddleRe.push_back(float(std::cos(angle)));
                m_twiddleIm.push_back(float(std::sin(angle)));
            }
        }
        span = quarter;
    }
}

// Stockham autosort: each stage reads one buffer and writes the other, and the result comes out
// in natural order.
void SplitComplexFft::forward(float* re, float* im)
{
    float* fromRe = re;
    float* fromIm = im;
    float* toRe = m_workRe.data();
    float* toIm = m_workIm.data();
    std::size_t stride = 1;
    for (const Stage& stage : m_stages) {
        const std::size_t r = stage.radix;
        const std::size_t m = stage.quarter;
        const float* const wRe = m_twiddleRe.data() + stage.twiddles;
        const float* const wIm = m_twiddleIm.data() + stage.twiddles;
        // Sub-sequence j of butterfly p starts at stride · (p + j · quarter), its output k at
        // stride · (radix · p + k).
        const auto run = [&](auto butterfly) {
            for (std::size_t p = 0; p < m; ++p)
                butterfly(fromRe + stride * p, fromIm + stride * p, toRe + stride * r * p,
                          toIm + stride * r * p, stride, stride * m, wRe + p, wIm + p, m);
        };
        switch (r) {
        case 2:
            run(radix2);
            break;
        case 3:
            run(radix3);
            break;
        case 4:
            if (stride == 1)
                radix4First(fromRe, fromIm, toRe, toIm, m, wRe, wIm);
            else
                run(radix4);
            break;
        default:
            run(radix5);
            break;
        }
        std::swap(fromRe, toRe);
        std::swap(fromIm, toIm);
        stride *= r;
    }
    if (fromRe != re) {
        std::copy_n(fromRe, m_length, re);
        std::copy_n(fromIm, m_length, im);
    }
}

// The inverse is the forward transform with the parts swapped: swapping is i·conj(), and
// i·conj(F(i·conj(x))) = conj(F(conj(x))).
void SplitComplexFft::inverse(float* re, float* im)
{
    forward(im, re);
}

}
