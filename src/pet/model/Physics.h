#pragma once

#include "pet/model/PuppetId.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace lumiaro::puppet {

class Puppet;

/// Pendulums that hang from the head: the inputs move and tilt each chain's root, gravity and
/// inertia swing its particles, and the angles of its segments drive the output parameters.
class Physics {
public:
    /// Null when the bytes are not a physics file (PhysicsSettings with Input, Output, Vertices).
    static std::unique_ptr<Physics> create(const char* bytes, std::size_t size);
    /// Steps the chains by `dt` and sets the outputs from where they hang, also when `dt` is 0.
    void evaluate(Puppet& puppet, float dt);

private:
    struct Input {
        PuppetId id;
        float weight; // 0..1
        bool angle; // else a sideways move of the root
        bool reflect;
    };
    struct Output {
        PuppetId id;
        int vertex;
        float scale;
        float weight;
        bool reflect;
    };
    struct Particle {
        float x, y;
        float vx = 0, vy = 0;
        float mobility, delay, acceleration, radius;
    };
    struct Chain {
        std::vector<Input> inputs;
        std::vector<Output> outputs;
        std::vector<Particle> particles;
        float positionRange = 10;
        float angleRange = 10;
    };
    void step(Chain& chain, float moveX, float tilt, float dt);

    std::vector<Chain> m_chains;
    float m_pending = 0;
};

/// Groups of parts of which one shows at a time: the part whose parameter of the same name is
/// set fades in, the others fade out; linked parts follow their owner.
class Pose {
public:
    static std::unique_ptr<Pose> create(const char* bytes, std::size_t size);
    void update(Puppet& puppet, float dt);

private:
    struct Member {
        PuppetId id;
        std::vector<PuppetId> links;
    };
    std::vector<std::vector<Member>> m_groups;
    float m_fadeTime = 0.5f;
    bool m_first = true;
};

/// Values that the model file attaches to its meshes, kept for whoever reads them.
class UserData {
public:
    static std::unique_ptr<UserData> create(const char* bytes, std::size_t size);
    struct Entry {
        std::string target;
        PuppetId id;
        std::string value;
    };
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

}
