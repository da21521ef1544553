/*
 * Loads and runs the parts of a model that react to its state: swinging chains, part visibility
 * groups and user data entries. Physics::evaluate turns input parameters into a root movement and
 * a tilt, advances each chain in fixed steps and writes segment angles to output parameters.
 * Pose::update picks one member of each group and fades the others out. Both keep state between
 * frames, so they need the elapsed time on each call.
 */
#include "pet/model/Physics.h"

#include "pet/model/Puppet.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumiaro::puppet {

namespace {

// Steps of fixed length keep the swing independent of the frame rate.
constexpr float kStep = 1.0f / 60.0f;
// Strong enough that a chain of about ten units swings back within a second.
constexpr float kGravity = 400.0f;

QJsonObject parseObject(const char* bytes, std::size_t size)
{
    if (!bytes || size == 0)
        return {};
    return QJsonDocument::fromJson(QByteArray::fromRawData(bytes, qsizetype(size))).object();
}

PuppetId idOf(const QJsonObject& o, const char* key)
{
    return internId(o[QLatin1StringView(key)].toObject()["Id"].toString().toStdString());
}

// The value's place in its range around the default, −1 at the minimum and 1 at the maximum.
float normalized(const Puppet& puppet, int index)
{
    // Each side of the default is scaled by its own span: with a range of -10 to 30 around 0, 15
    // gives 0.5 and -5 gives -0.5. The span checks avoid a division by zero when the default lies
    // on a limit.
    const ParameterData& p = puppet.parameter(index);
    const float v = puppet.value(index);
    if (v > p.defaultValue && p.maximum > p.defaultValue)
        return (v - p.defaultValue) / (p.maximum - p.defaultValue);
    if (v < p.defaultValue && p.defaultValue > p.minimum)
        return (v - p.defaultValue) / (p.defaultValue - p.minimum);
    return 0;
}

}

std::unique_ptr<Physics> Physics::create(const char* bytes, std::size_t size)
{
    const QJsonObject root = parseObject(bytes, size);
    if (!root["PhysicsSettings"].isArray())
        return nullptr;
    std::unique_ptr<Physics> physics(new Physics);
    for (const QJsonValue& value : root["PhysicsSettings"].toArray()) {
        const QJsonObject s = value.toObject();
        Chain chain;
        for (const QJsonValue& in : s["Input"].toArray()) {
            const QJsonObject o = in.toObject();
            // Weights are percentages in the file and fractions here. An input without a weight
            // gets 0 and so has no effect, whereas an output without one gets its full 100.
            chain.inputs.push_back({idOf(o, "Source"), float(o["Weight"].toDouble()) / 100.0f,
                                    o["Type"].toString() == u"Angle", o["Reflect"].toBool()});
        }
        for (const QJsonValue& out : s["Output"].toArray()) {
            const QJsonObject o = out.toObject();
            chain.outputs.push_back(
                {idOf(o, "Destination"), o["VertexIndex"].toInt(), float(o["Scale"].toDouble(1)),
                 float(o["Weight"].toDouble(100)) / 100.0f, o["Reflect"].toBool()});
        }
        for (const QJsonValue& v : s["Vertices"].toArray()) {
            const QJsonObject o = v.toObject();
            const QJsonObject p = o["Position"].toObject();
            chain.particles.push_back(
                {float(p["X"].toDouble()), float(p["Y"].toDouble()), 0, 0,
                 float(o["Mobility"].toDouble(1)), float(o["Delay"].toDouble(1)),
                 float(o["Acceleration"].toDouble(1)), float(o["Radius"].toDouble())});
        }
        const QJsonObject norm = s["Normalization"].toObject();
        chain.positionRange = float(norm["Position"].toObject()["Maximum"].toDouble(10));
        chain.angleRange = float(norm["Angle"].toObject()["Maximum"].toDouble(10));
        // A chain needs a root and at least one particle below it, since step moves the root and
        // outputs measure the segment between neighbours.
        if (chain.particles.size() < 2)
            continue;
        // Particles hang straight down from the root at their radii.
        for (std::size_t i = 1; i < chain.particles.size(); ++i) {
            // This overwrites the positions read from the file, except the root's. With the root
            // at 0 and radii of 10 and 8, the particles start at y 10 and 18.
            chain.particles[i].x = chain.particles[0].x;
            chain.particles[i].y = chain.particles[i - 1].y + chain.particles[i].radius;
        }
        physics->m_chains.push_back(std::move(chain));
    }
    return physics;
}

// Advances one chain by dt, which must be above zero because velocities are divided by it.
// Particles go from the root down, each held to the already moved one above it.
void Physics::step(Chain& chain, float moveX, float tilt, float dt)
{
    std::vector<Particle>& p = chain.particles;
    p[0].x = moveX;
    // Gravity points down the chain (positive y) turned by the head's tilt.
    const float gx = std::sin(tilt) * kGravity;
    const float gy = std::cos(tilt) * kGravity;
    for (std::size_t i = 1; i < p.size(); ++i) {
        Particle& q = p[i];
        const float oldX = q.x;
        const float oldY = q.y;
        // Delay scales the carried velocity and acceleration scales gravity, so each can be tuned
        // per particle.
        q.x += q.vx * q.delay * dt + gx * q.acceleration * dt * dt;
        q.y += q.vy * q.delay * dt + gy * q.acceleration * dt * dt;
        float dx = q.x - p[i - 1].x;
        float dy = q.y - p[i - 1].y;
        // The particle is put back at its radius from the one above, keeping its direction: from
        // (0, 0), a particle at (3, 4) with radius 10 lands on (6, 8). The lower bound prevents a
        // division by zero when the two coincide.
        const float length = std::max(1e-4f, std::hypot(dx, dy));
        q.x = p[i - 1].x + dx / length * q.radius;
        q.y = p[i - 1].y + dy / length * q.radius;
        // Velocity comes from the distance really moved after that correction, so the pull of the
        // chain is part of it; mobility then damps it.
        q.vx = (q.x - oldX) / dt * q.mobility;
        q.vy = (q.y - oldY) / dt * q.mobility;
    }
}

void Physics::evaluate(Puppet& puppet, float dt)
{
    // A frame on a clock that stood still (the first after a pause) steps no chain, but still
    // sets the outputs: its parameters were loaded afresh, without them.
    m_pending = std::min(m_pending + std::max(dt, 0.0f), 0.25f);
    for (Chain& chain : m_chains) {
        float moveX = 0;
        float tilt = 0;
        for (const Input& in : chain.inputs) {
            const int index = puppet.parameterIndex(in.id);
            if (index < 0)
                continue;
            const float v = normalized(puppet, index) * (in.reflect ? -1.0f : 1.0f) * in.weight;
            if (in.angle)
                tilt += v * chain.angleRange * std::numbers::pi_v<float> / 180.0f;
            else
                moveX += v * chain.positionRange;
        }
        // Each chain consumes the same pending time, so it is reduced only after all chains have
        // run. With 0.04 seconds pending, two steps run and about 0.0067 stays for the next frame.
        // The cap of 0.25 limits a long frame to about fifteen steps.
        for (float left = m_pending; left >= kStep; left -= kStep)
            step(chain, moveX, tilt, kStep);
        for (const Output& out : chain.outputs) {
            // Vertex 0 is the root and has no segment above it, so it cannot drive an output.
            if (out.vertex < 1 || out.vertex >= int(chain.particles.size()))
                continue;
            const Particle& a = chain.particles[out.vertex - 1];
            const Particle& b = chain.particles[out.vertex];
            // Degrees of the segment away from hanging straight down, positive to the right.
            const float angle =
                std::atan2(b.x - a.x, b.y - a.y) * 180.0f / std::numbers::pi_v<float>;
            // A segment 10 to the right and 10 down gives 45 degrees; with a scale of 0.5 and
            // reflection the value is -22.5.
            puppet.setValue(out.id, angle * out.scale * (out.reflect ? -1.0f : 1.0f), out.weight);
        }
    }
    m_pending = std::fmod(m_pending, kStep);
}

std::unique_ptr<Pose> Pose::create(const char* bytes, std::size_t size)
{
    const QJsonObject root = parseObject(bytes, size);
    if (!root["Groups"].isArray())
        return nullptr;
    std::unique_ptr<Pose> pose(new Pose);
    // A negative fade time becomes 0, which update treats as an immediate switch.
    if (root["FadeInTime"].isDouble())
        pose->m_fadeTime = std::max(0.0f, float(root["FadeInTime"].toDouble()));
    for (const QJsonValue& g : root["Groups"].toArray()) {
        std::vector<Member> group;
        for (const QJsonValue& m : g.toArray()) {
            const QJsonObject o = m.toObject();
            Member member{internId(o["Id"].toString().toStdString()), {}};
            for (const QJsonValue& link : o["Link"].toArray())
                member.links.push_back(internId(link.toString().toStdString()));
            group.push_back(std::move(member));
        }
        // Empty groups are dropped because update falls back to member 0.
        if (!group.empty())
            pose->m_groups.push_back(std::move(group));
    }
    return pose;
}

void Pose::update(Puppet& puppet, float dt)
{
    for (const std::vector<Member>& group : m_groups) {
        // The first member whose parameter is above the small threshold wins, and with none the
        // first member is shown, so a group always has one chosen.
        int shown = -1;
        for (int i = 0; i < int(group.size()) && shown < 0; ++i) {
            const int parameter = puppet.parameterIndex(group[i].id);
            if (parameter >= 0 && puppet.value(parameter) > 0.001f)
                shown = i;
        }
        if (shown < 0)
            shown = 0;
        // The change in opacity for this frame: a fade time of 0.5 and a dt of 0.1 give 0.2, so a
        // full fade takes five frames. While m_first is set the step is 1, which puts parts at
        // their final opacity without a visible fade.
        const float step = (m_first || m_fadeTime <= 0) ? 1.0f : dt / m_fadeTime;
        for (int i = 0; i < int(group.size()); ++i) {
            const int part = puppet.partIndex(group[i].id);
            if (part < 0)
                continue;
            const float now = puppet.partOpacity(part);
            const float next = i == shown ? std::min(1.0f, now + step) : std::max(0.0f, now - step);
            puppet.setPartOpacity(part, next);
            // Linked parts copy the member's opacity and do not fade by themselves, so they stay
            // in step with it.
            for (PuppetId link : group[i].links) {
                const int linked = puppet.partIndex(link);
                if (linked >= 0)
                    puppet.setPartOpacity(linked, next);
            }
        }
    }
    // Cleared after the loop so that every group gets the immediate first step.
    m_first = false;
}

std::unique_ptr<UserData> UserData::create(const char* bytes, std::size_t size)
{
    const QJsonObject root = parseObject(bytes, size);
    // An empty array is accepted and gives an object without entries; only a missing or
    // differently typed list gives null.
    if (!root["UserData"].isArray())
        return nullptr;
    std::unique_ptr<UserData> data(new UserData);
    for (const QJsonValue& v : root["UserData"].toArray()) {
        const QJsonObject o = v.toObject();
        data->m_entries.push_back({o["Target"].toString().toStdString(),
                                   internId(o["Id"].toString().toStdString()),
                                   o["Value"].toString().toStdString()});
    }
    return data;
}

}
