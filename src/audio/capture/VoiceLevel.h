#pragma once

#include <QtGlobal>
#include <cstdint>
#include <span>

/// The microphone floors of the level shown to the user: calls hide more room noise.
inline constexpr double kCallLevelFloor = 0.004;
inline constexpr double kTalkLevelFloor = 0.001;

/// The rms of 16-bit samples scaled to -1..1; 0 for no samples.
double rmsOf(std::span<const std::int16_t> samples);

/// The rms on a logarithmic scale from `floor` (0) to 0.5 (1), limited to 0..1.
double levelOf(double rms, double floor);

/// One step of the level shown to the user: 0.3 of the new level, 0.7 of the previous one.
inline double smoothLevel(double previous, double level)
{
    return previous * 0.7 + level * 0.3;
}

/// The int16 samples of a byte buffer, an odd last byte left out.
std::span<const std::int16_t> samplesOf(const char* data, qsizetype bytes);
std::span<std::int16_t> samplesOf(char* data, qsizetype bytes);
