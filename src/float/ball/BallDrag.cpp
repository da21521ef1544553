/*
 * Ends a press and classifies it by its start and end points.
 */
#include "float/ball/BallDrag.h"

#include "float/ball/BallGeometry.h"

namespace lumiaro {

bool BallDrag::release(QPoint global)
{
    active_ = false;
    return ballgeometry::isDrag(press_, global);
}

}
