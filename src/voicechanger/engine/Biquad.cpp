#include "voicechanger/engine/Biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumiaro {

namespace {

constexpr double kHighestFraction = 0.4999;
constexpr double kLowestFraction = 1e-6;
// sinh(ln 2 / 2 × this) = 1/√2: the bandwidth that gives Q = 1/√2.
constexpr double kBandwidth = 1.8999686269529916;

struct Shape {
    double cosine, alpha;
};

Shape shapeFor(double frequency, double sampleRate)
{
    const double fraction = std::clamp(frequency / sampleRate, kLowestFraction, kHighestFraction);
    const double omega = 2 * std::numbers::pi * fraction;
    return {std::cos(omega), std::sin(omega) * std::sinh(std::numbers::ln2 / 2 * kBandwidth)};
}

void store(Biquad& filter, double b0, double b1, double b2, const Shape& shape)
{
    const double a0 = 1 + shape.alpha;
    filter.b0 = float(b0 / a0);
    filter.b1 = float(b1 / a0);
    filter.b2 = float(b2 / a0);
    filter.a1 = float(-2 * shape.cosine / a0);
    filter.a2 = float((1 - shape.alpha) / a0);
}

}

void Biquad::designLowPass(double frequency, double sampleRate)
{
    const Shape shape = shapeFor(frequency, sampleRate);
    const double edge = (1 - shape.cosine) / 2;
    store(*this, edge, 1 - shape.cosine, edge, shape);
}

void Biquad::designHighPass(double frequency, double sampleRate)
{
    const Shape shape = shapeFor(frequency, sampleRate);
    const double edge = (1 + shape.cosine) / 2;
    store(*this, edge, -(1 + shape.cosine), edge, shape);
}

}
