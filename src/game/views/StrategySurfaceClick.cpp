/*
 * Judges a click from the press position and a flag that stays set once the pointer went too far,
 * so coming back does not undo it.
 */
#include "game/views/StrategySurfaceClick.h"

namespace lumiaro {

void StrategySurfaceClick::press(QPoint at)
{
    m_pressPos = at;
    m_pressed = true;
    m_moved = false;
}

void StrategySurfaceClick::move(QPoint at, int dragDistance)
{
    // Manhattan length adds both axes: with a distance of 10, a move by (6, 4) is already a drag.
    if (m_pressed && (at - m_pressPos).manhattanLength() >= dragDistance)
        m_moved = true;
}

bool StrategySurfaceClick::isClick(QPoint at, int dragDistance) const
{
    return m_pressed && !m_moved && (at - m_pressPos).manhattanLength() < dragDistance;
}

void StrategySurfaceClick::end()
{
    m_pressed = false;
    m_moved = false;
}

}
