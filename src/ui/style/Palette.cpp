#include "ui/style/Palette.h"

namespace Palette {
namespace {

constexpr int kTrailHead = 240;
constexpr int kTrailMiddle = 80;
constexpr int kTrailEnd = 10;

}

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

QGradientStops spinnerTrail()
{
    return {{0.0, withAlpha(kWhite, kTrailHead)},
            {0.5, withAlpha(kWhite, kTrailMiddle)},
            {1.0, withAlpha(kWhite, kTrailEnd)}};
}

}
