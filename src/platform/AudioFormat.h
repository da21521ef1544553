#pragma once

#include <cstddef>

namespace platform {

/// How one sample is stored. Integers are signed and little-endian except `UInt8`.
enum class SampleType { UInt8, Int16, Int32, Float32 };

/// The layout of interleaved PCM as a device or a stream carries it.
struct AudioFormat {
    int sampleRate = 0;
    int channels = 0;
    SampleType sample = SampleType::Int16;

    bool isValid() const { return sampleRate > 0 && channels > 0; }
    std::size_t bytesPerSample() const
    {
        switch (sample) {
        case SampleType::UInt8:
            return 1;
        case SampleType::Int16:
            return 2;
        case SampleType::Int32:
        case SampleType::Float32:
            return 4;
        }
        return 0;
    }
    std::size_t bytesPerFrame() const
    {
        return bytesPerSample() * static_cast<std::size_t>(channels);
    }
    /// Samples per channel in 10 ms, the unit in which voice audio moves.
    int framesPer10Ms() const { return sampleRate / 100; }

    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

/// The voice format of calls and push-to-talk: 16 kHz, mono, 16-bit.
inline constexpr AudioFormat kVoiceFormat{16000, 1, SampleType::Int16};

}
