#pragma once

#include <algorithm>
#include <cmath>

namespace lumiaro::settings {

/// A design length at a scale, rounded half away from zero.
inline int px(double length, double scale)
{
    return int(std::lround(length * scale));
}

/// The same, raised to `minimum`.
inline int px(double length, double scale, int minimum)
{
    return std::max(minimum, px(length, scale));
}

}
