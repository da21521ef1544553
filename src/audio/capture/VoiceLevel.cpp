#include "audio/capture/VoiceLevel.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kLevelTop = 0.5;
constexpr double kFullScale = 32768.0;
}

double rmsOf(std::span<const std::int16_t> samples)
{
    if (samples.empty())
        return 0.0;
    double sum = 0.0;
    for (const std::int16_t sample : samples) {
        const double scaled = sample / kFullScale;
        sum += scaled * scaled;
    }
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double levelOf(double rms, double floor)
{
    if (rms <= floor)
        return 0.0;
    const double level =
        (std::log10(rms) - std::log10(floor)) / (std::log10(kLevelTop) - std::log10(floor));
    return std::clamp(level, 0.0, 1.0);
}

std::span<const std::int16_t> samplesOf(const char* data, qsizetype bytes)
{
    return {reinterpret_cast<const std::int16_t*>(data), static_cast<std::size_t>(bytes / 2)};
}

std::span<std::int16_t> samplesOf(char* data, qsizetype bytes)
{
    return {reinterpret_cast<std::int16_t*>(data), static_cast<std::size_t>(bytes / 2)};
}
