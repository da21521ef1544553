#pragma once

#include "sightkit/api/GrsdkRuntime.h"
#include "sightkit/pipeline/ImageSize.h"
#include "sightkit/sightkit.h"

#include <string>

namespace grsdk {

/// The result or the error, with its "usage" either way.
struct GrsdkResult {
    GrsdkStatus status = GRSDK_OK;
    std::string json;
};

/// The size of the image that a request carries or names.
ImageSize requestImageSize(const std::string& requestJson);

/// Recognises one image on the calling thread: the packed frame `bgra`, which is not copied, or,
/// when that is empty, the image in the request.
GrsdkResult runRecognitionPipeline(GrsdkRuntime& runtime, const std::string& requestJson,
                                   ByteView bgra, ImageSize size);

}
