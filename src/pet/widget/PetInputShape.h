#pragma once

#include <QImage>
#include <QRegion>

namespace lumiaro {

/// The part of a pet frame that takes clicks: the tiles of `tile` pixels in which some pixel is
/// more opaque than `alphaThreshold`, in the frame's logical pixels. Clicks on the rest reach the
/// desktop below. A null frame takes no clicks.
QRegion opaqueTiles(const QImage& frame, int tile, int alphaThreshold);

}
