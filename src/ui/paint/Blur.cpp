#include "ui/paint/Blur.h"

#include <array>
#include <cmath>

namespace {

constexpr int kChannels = 4;
constexpr int kAlphaBits = 12;
constexpr int kStateBits = 7;
/// Makes a pixel's weight fall to a tenth over the radius.
constexpr float kDecay = 2.3f;

/// Runs an exponential filter along one row or column and back.
void blurLine(uchar* first, int count, qsizetype stride, int alpha)
{
    std::array<int, kChannels> state;
    for (int channel = 0; channel < kChannels; ++channel)
        state[channel] = first[channel] << kStateBits;

    const auto filter = [&](uchar* pixel) {
        for (int channel = 0; channel < kChannels; ++channel) {
            state[channel] +=
                (((pixel[channel] << kStateBits) - state[channel]) * alpha) >> kAlphaBits;
            pixel[channel] = static_cast<uchar>(state[channel] >> kStateBits);
        }
    };
    for (int i = 0; i < count; ++i)
        filter(first + i * stride);
    for (int i = count - 2; i >= 0; --i)
        filter(first + i * stride);
}

}

QImage blurImage(const QImage& source, int radius)
{
    if (source.isNull() || radius <= 0)
        return source;
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int alpha =
        static_cast<int>((1.0f - std::exp(-kDecay / (radius + 1.0f))) * (1 << kAlphaBits));

    for (int y = 0; y < image.height(); ++y)
        blurLine(image.scanLine(y), image.width(), kChannels, alpha);
    for (int x = 0; x < image.width(); ++x)
        blurLine(image.bits() + x * kChannels, image.height(), image.bytesPerLine(), alpha);
    return image;
}
