#pragma once

#include <QImage>
#include <QRegion>

namespace lumiaro {

/// The part of a pet frame that takes clicks: the tiles of `tile` pixels in which some pixel is
/// more opaque than `alphaThreshold`, in the frame's logical pixels. Clicks on the rest reach the
/// desktop below. A null frame takes no clicks.
QRegion opaqueTiles(const QImage& frame, int tile, int alphaThreshold);

class VyrLive2DPet;
/// What of `pet` takes clicks, in the pet's coordinates: the drawn part of the model's last frame,
/// or of the placeholder while a model is on its way.
QRegion petInputRegion(const VyrLive2DPet& pet);

}
