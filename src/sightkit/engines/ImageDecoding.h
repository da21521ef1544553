#pragma once

#include "sightkit/engines/ImageBuffer.h"

#include <string>

namespace grsdk {

/// The image file at `utf8Path` or, without a path, the one in `base64`, as an owner of BGR pixels;
/// invalid when there is none to be had. The first image loads the codecs.
ImageBuffer decodeImageSource(const std::string& utf8Path, const std::string& base64);

}
