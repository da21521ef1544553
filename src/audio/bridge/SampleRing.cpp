#include "audio/bridge/SampleRing.h"

#include <algorithm>

namespace lumiaro {

SampleRing::SampleRing(std::uint32_t capacity)
    : m_capacity(capacity)
    , m_samples(new float[capacity]())
{
}

void SampleRing::reset()
{
    std::fill_n(m_samples.get(), m_capacity, 0.0f);
    m_write = m_read = m_count = 0;
}

void SampleRing::push(float sample)
{
    if (m_count == m_capacity) {
        m_read = (m_read + 1) % m_capacity;
        --m_count;
    }
    m_samples[m_write] = sample;
    m_write = (m_write + 1) % m_capacity;
    ++m_count;
}

void SampleRing::write(std::span<const float> samples)
{
    for (const float sample : samples)
        push(sample);
}

void SampleRing::mix(std::span<const float> samples)
{
    const std::size_t onto = std::min<std::size_t>(m_count, samples.size());
    for (std::size_t i = 0; i < onto; ++i) {
        float& queued = m_samples[(m_read + i) % m_capacity];
        queued = std::clamp(queued + samples[i], -1.0f, 1.0f);
    }
    write(samples.subspan(onto));
}

bool SampleRing::read(std::span<float> frames, int channels)
{
    if (m_count == 0)
        return false;
    const std::size_t width = static_cast<std::size_t>(std::max(channels, 1));
    for (std::size_t frame = 0; frame + width <= frames.size(); frame += width) {
        float sample = 0.0f;
        if (m_count > 0) {
            sample = m_samples[m_read];
            m_read = (m_read + 1) % m_capacity;
            --m_count;
        }
        std::fill_n(frames.begin() + static_cast<std::ptrdiff_t>(frame), width, sample);
    }
    return true;
}

}
