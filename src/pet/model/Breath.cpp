/*
 * Advances one shared clock and adds each wave's value at that time to its parameter; a cycle must
 * not be zero.
 */
#include "pet/model/Breath.h"

#include "pet/model/Puppet.h"

#include <cmath>
#include <numbers>

namespace lumiaro::puppet {

void Breath::update(Puppet& puppet, float dt)
{
    m_time += dt;
    const float turn = 2.0f * std::numbers::pi_v<float> * m_time;
    for (const Wave& w : m_waves)
        puppet.addValue(w.id, w.offset + w.peak * std::sin(turn / w.cycle), w.weight);
}

}
