/*
 * Holds the pointer's offset from the frame's corner, which `target` takes off again.
 */
#include "game/views/StrategyWindowDrag.h"

namespace lumiaro {

void StrategyWindowDrag::begin(QPoint cursor, QPoint frameTopLeft)
{
    m_active = true;
    m_offset = cursor - frameTopLeft;
}

void StrategyWindowDrag::restored(int width)
{
    m_offset = {width / 2, kRestoredGrabY};
}

}
