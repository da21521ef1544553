#pragma once

#include "sightkit/util/JsonText.h"

#include <cstdint>
#include <string>

/// What the back-ends read from a request. A member of the wrong JSON type counts as absent.
namespace grsdk {

struct ImageSourceFields {
    std::string path;
    std::string base64;
};

/// Corners in pixels of the source image, as the request gives them: not clamped, not ordered.
struct CropRect {
    /// Nothing to cut out: the operation takes the whole image.
    bool isEmpty() const { return x1 >= x2 || y1 >= y2; }
    /// [x, y, w, h], the form that `offsetLineBoxes` takes.
    Json originAndSize() const;
    bool operator==(const CropRect&) const = default;

    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
};

/// "task"."params" of a step request, or null.
const Json& taskParams(const Json& request);

/// "no-task-id" when the request has none.
std::string readTaskId(const Json& request);
ImageSourceFields readImageSource(const Json& request);
std::string readClassName(const Json& request);
std::string readRoiName(const Json& request);

/// From "bbox" (corners), else "roi_box" or "params"."roi" (origin and size). Coordinates beyond
/// 32 bits stop at the limit.
CropRect readCropRect(const Json& request);

/// Moves the line boxes of a text result from a crop at `origin` to frame coordinates, once.
void offsetLineBoxes(Json& result, const Json& origin);

}
