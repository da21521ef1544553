#pragma once

namespace lumiaro {

/// A second-order filter in direct form I, coefficients normalised so that a0 = 1. Designed in
/// double precision after the audio-EQ cookbook with Q = 1/√2, run in float.
struct Biquad {
    float a1 = 0, a2 = 0, b0 = 1, b1 = 0, b2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    /// Changes the coefficients only; the filter memory stays.
    void designLowPass(double frequency, double sampleRate);
    void designHighPass(double frequency, double sampleRate);

    float process(float x)
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

}
