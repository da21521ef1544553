#pragma once

#include "pet/model/PuppetId.h"

#include <vector>

namespace lumiaro::puppet {

class Puppet;

/// Slow waves added to parameters: offset + peak × sin(2π t / cycle), blended with a weight.
class Breath {
public:
    struct Wave {
        PuppetId id;
        float offset;
        float peak;
        float cycle;
        float weight;
    };
    void setWaves(std::vector<Wave> waves) { m_waves = std::move(waves); }
    const std::vector<Wave>& waves() const { return m_waves; }
    void update(Puppet& puppet, float dt);

private:
    std::vector<Wave> m_waves;
    float m_time = 0;
};

}
