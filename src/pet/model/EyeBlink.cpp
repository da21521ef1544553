/*
 * Steps through the blink states and writes one opening value to all its parameters on each
 * update. An update changes state at most once, so a long dt cannot skip a phase.
 */
#include "pet/model/EyeBlink.h"

#include "pet/model/Puppet.h"

#include <cstdlib>

namespace lumiaro::puppet {

EyeBlink::EyeBlink(std::vector<PuppetId> ids)
    : m_ids(std::move(ids))
    , m_random([] { return float(std::rand()) / (float(RAND_MAX) + 1.0f); })
{
}

void EyeBlink::setTimings(float interval, float closing, float closed, float opening)
{
    m_interval = interval;
    m_closing = closing;
    m_closed = closed;
    m_opening = opening;
}

float EyeBlink::nextBlinkTime() const
{
    // With an interval of 4 the wait is between 0 and just under 7 seconds. An interval below 0.5
    // makes the blink due at once.
    return m_time + m_random() * (2.0f * m_interval - 1.0f);
}

void EyeBlink::update(Puppet& puppet, float dt)
{
    m_time += dt;
    // Taken before any change of state, so the value still belongs to the state being left.
    const float since = m_time - m_stateStart;
    const auto enter = [this](State s) {
        m_state = s;
        m_stateStart = m_time;
    };
    float value = 1;
    switch (m_state) {
    case State::First:
        m_nextBlink = nextBlinkTime();
        enter(State::Interval);
        break;
    case State::Interval:
        if (m_time >= m_nextBlink) {
            enter(State::Closing);
        }
        break;
    case State::Closing:
        // With 0.1 s to close, 0.025 s gives 0.75. Comparing first also avoids a division by zero
        // when the time is 0.
        value = since >= m_closing ? 0 : 1 - since / m_closing;
        if (since >= m_closing)
            enter(State::Closed);
        break;
    case State::Closed:
        value = 0;
        if (since >= m_closed)
            enter(State::Opening);
        break;
    case State::Opening:
        value = since >= m_opening ? 1 : since / m_opening;
        if (since >= m_opening) {
            m_nextBlink = nextBlinkTime();
            enter(State::Interval);
        }
        break;
    }
    m_value = value;
    for (PuppetId id : m_ids)
        puppet.setValue(id, value);
}

}
