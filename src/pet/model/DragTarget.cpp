#include "pet/model/DragTarget.h"

#include <algorithm>
#include <cmath>

namespace lumiaro::puppet {

namespace {

// A whole turn (from −1 to 1) takes about a quarter of a second at full speed.
constexpr float kMaxSpeed = 8.0f; // per second
constexpr float kAccelerationTime = 0.15f; // seconds to reach full speed
constexpr float kEpsilon = 0.0005f;

}

void DragTarget::update(float dt)
{
    if (dt <= 0)
        return;
    const float dx = m_targetX - m_x;
    const float dy = m_targetY - m_y;
    const float distance = std::hypot(dx, dy);
    if (distance <= kEpsilon) {
        // The time at rest counts from the update after the one that stopped the point.
        if (m_x == m_targetX && m_y == m_targetY && m_vx == 0 && m_vy == 0)
            m_secondsAtRest += dt;
        m_x = m_targetX;
        m_y = m_targetY;
        m_vx = m_vy = 0;
        return;
    }
    m_secondsAtRest = 0;
    // Wanted velocity: towards the target, slowing down so as to stop on it, capped.
    const float speed = std::min(kMaxSpeed, distance / kAccelerationTime);
    const float wantX = dx / distance * speed;
    const float wantY = dy / distance * speed;
    const float blend = std::min(1.0f, dt / kAccelerationTime);
    m_vx += (wantX - m_vx) * blend;
    m_vy += (wantY - m_vy) * blend;
    const float stepX = m_vx * dt;
    const float stepY = m_vy * dt;
    if (std::hypot(stepX, stepY) >= distance) {
        m_x = m_targetX;
        m_y = m_targetY;
        m_vx = m_vy = 0;
        return;
    }
    m_x += stepX;
    m_y += stepY;
}

}
