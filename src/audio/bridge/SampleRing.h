#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace lumiaro {

/// A fixed ring of mono float samples that keeps the newest ones: a write into a full ring drops
/// the oldest sample for each new one. Allocates only when made. Not locked: its owner is.
class SampleRing {
public:
    explicit SampleRing(std::uint32_t capacity);

    std::uint32_t capacity() const { return m_capacity; }
    std::uint32_t size() const { return m_count; }
    /// Empties and zeroes it.
    void reset();
    void write(std::span<const float> samples);
    /// Adds the first samples onto the oldest queued ones, each sum clipped to [-1, 1], and
    /// appends those for which nothing was queued.
    void mix(std::span<const float> samples);
    /// Takes the oldest samples into every channel of each frame of `frames` (interleaved),
    /// zeros once the ring runs empty. False, with nothing written, when it was empty.
    bool read(std::span<float> frames, int channels);

private:
    void push(float sample);

    const std::uint32_t m_capacity;
    std::unique_ptr<float[]> m_samples;
    std::uint32_t m_write = 0;
    std::uint32_t m_read = 0;
    std::uint32_t m_count = 0;
};

}
