#pragma once

namespace lumiaro::puppet {

/// The point the face turns to, each axis in [−1, 1]. It eases towards the target with a limited
/// speed, so that a jump of the cursor becomes a turn of the head.
class DragTarget {
public:
    void set(float x, float y)
    {
        if (x != m_targetX || y != m_targetY)
            m_secondsAtRest = 0;
        m_targetX = x;
        m_targetY = y;
    }
    void update(float dt);
    float x() const { return m_x; }
    float y() const { return m_y; }
    float targetX() const { return m_targetX; }
    float targetY() const { return m_targetY; }
    /// How long the point has stood on its target, by the time `update` was given; 0 while the
    /// face turns.
    float secondsAtRest() const
    {
        return m_x == m_targetX && m_y == m_targetY ? m_secondsAtRest : 0.0f;
    }

private:
    float m_x = 0;
    float m_y = 0;
    float m_vx = 0;
    float m_vy = 0;
    float m_targetX = 0;
    float m_targetY = 0;
    float m_secondsAtRest = 0;
};

}
