#pragma once

#include "pet/model/PuppetId.h"

#include <functional>
#include <vector>

namespace lumiaro::puppet {

class Puppet;

/// Closes and opens the eyes now and then: open for a random while around the interval, then
/// closing, closed and opening.
class EyeBlink {
public:
    explicit EyeBlink(std::vector<PuppetId> ids);
    void setTimings(float interval, float closing, float closed, float opening);
    /// The source of randomness in [0, 1); the default draws from rand().
    void setRandom(std::function<float()> random) { m_random = std::move(random); }
    void update(Puppet& puppet, float dt);
    /// 1 open, 0 closed: the value it last set.
    float value() const { return m_value; }

private:
    enum class State { First, Interval, Closing, Closed, Opening };
    float nextBlinkTime() const;

    std::vector<PuppetId> m_ids;
    std::function<float()> m_random;
    State m_state = State::First;
    float m_time = 0;
    float m_stateStart = 0;
    float m_nextBlink = 0;
    float m_interval = 4.0f;
    float m_closing = 0.1f;
    float m_closed = 0.05f;
    float m_opening = 0.15f;
    float m_value = 1;
};

}
