#pragma once

#include <QByteArray>

#include <cstdint>

/// Writes beside a closed PCM file a WAV file of the same name with ".wav" for its extension: a
/// 44-byte header and the PCM bytes unchanged. The PCM file stays. False, with a log line, when
/// a file cannot be read or written, or when the source is itself a ".wav" file. Any thread.
bool pcmToWav(const QByteArray& pcmPath, std::uint32_t sampleRate, std::uint16_t numChannels,
              std::uint16_t bitsPerSample);

/// The 44-byte header of a PCM WAV file holding `dataSize` bytes of samples.
QByteArray wavHeader(std::uint32_t dataSize, std::uint32_t sampleRate, std::uint16_t numChannels,
                     std::uint16_t bitsPerSample);
