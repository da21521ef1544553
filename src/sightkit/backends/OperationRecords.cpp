/*
 * Reads ids, names, the image source and the crop rectangle from a request's JSON, and moves text
 * boxes in a result from crop to frame coordinates. The readers report no error: a member that is
 * missing or of the wrong type leads to the next place to look or to a default. originAndSize
 * turns a rectangle into the array whose first two numbers offsetLineBoxes adds.
 */
#include "sightkit/backends/OperationRecords.h"

#include <algorithm>
#include <limits>

namespace grsdk {
namespace {

bool startsWithNumbers(const Json& array, std::size_t count)
{
    return array.is_array() && array.size() >= count
           && std::all_of(array.begin(), array.begin() + static_cast<std::ptrdiff_t>(count),
                          [](const Json& element) { return element.is_number(); });
}

const Json& arrayOr(const Json& preferred, const Json& fallback)
{
    return preferred.is_array() ? preferred : fallback;
}

std::int32_t saturated(double value)
{
    using Limits = std::numeric_limits<std::int32_t>;
    // Clamping comes before the cast, since converting a double outside the 32-bit range is
    // undefined; 3e9 gives 2147483647.
    return static_cast<std::int32_t>(std::clamp<double>(value, Limits::min(), Limits::max()));
}

std::int32_t coordinate(const Json& element)
{
    return element.is_number() ? saturated(element.get<double>()) : 0;
}

void movePoint(Json& x, Json& y, double dx, double dy)
{
    x = x.get<double>() + dx;
    y = y.get<double>() + dy;
}

/// A box is a list of points, or two corners in one flat list. False when it is neither.
bool moveBox(Json& box, double dx, double dy)
{
    if (box.front().is_array()) {
        // Points without two leading numbers stay put, yet the box still counts as moved.
        for (Json& point : box) {
            if (startsWithNumbers(point, 2))
                movePoint(point[0], point[1], dx, dy);
        }
        return true;
    }
    if (!startsWithNumbers(box, 4))
        return false;
    movePoint(box[0], box[1], dx, dy);
    movePoint(box[2], box[3], dx, dy);
    return true;
}

}

Json CropRect::originAndSize() const
{
    // Widened before subtracting, because the difference of two 32-bit corners may need 33 bits.
    return Json::array({x1, y1, std::int64_t{x2} - x1, std::int64_t{y2} - y1});
}

const Json& taskParams(const Json& request)
{
    return jsonMember(jsonMember(request, "task"), "params");
}

std::string readTaskId(const Json& request)
{
    for (const Json* holder : {&request, &jsonMember(request, "image_ref")}) {
        if (const Json& id = jsonMember(*holder, "_task_id"); id.is_string())
            return id.get<std::string>();
    }
    return "no-task-id";
}

ImageSourceFields readImageSource(const Json& request)
{
    const Json& imageRef = jsonMember(request, "image_ref");
    // When "image_ref" is an object it is the one place read; a path or base64 text beside it is
    // ignored.
    const Json& holder = imageRef.is_object() ? imageRef : request;
    return {jsonStringOnly(holder, "image_path"), jsonStringOnly(holder, "image_base64")};
}

std::string readClassName(const Json& request)
{
    return jsonStringOnly(taskParams(request), "class_name");
}

std::string readRoiName(const Json& request)
{
    return jsonStringOnly(request, "roi");
}

CropRect readCropRect(const Json& request)
{
    const Json& task = jsonMember(request, "task");
    // Being an array decides here, not the length: a two-entry "bbox" in the task hides the
    // request's own, and reading goes on with the origin-and-size forms.
    const Json& corners = arrayOr(jsonMember(task, "bbox"), jsonMember(request, "bbox"));
    if (corners.is_array() && corners.size() >= 4) {
        return {coordinate(corners[0]), coordinate(corners[1]), coordinate(corners[2]),
                coordinate(corners[3])};
    }

    const Json& box =
        arrayOr(jsonMember(task, "roi_box"),
                arrayOr(jsonMember(taskParams(request), "roi"), jsonMember(request, "roi_box")));
    if (!startsWithNumbers(box, 4))
        return {};
    const std::int32_t x = coordinate(box[0]);
    const std::int32_t y = coordinate(box[1]);
    // Summed as doubles so that the far corner cannot overflow: [10, 20, 30, 40] gives the corners
    // 10, 20, 40, 60.
    return {x, y, saturated(static_cast<double>(x) + coordinate(box[2])),
            saturated(static_cast<double>(y) + coordinate(box[3]))};
}

void offsetLineBoxes(Json& result, const Json& origin)
{
    if (!startsWithNumbers(origin, 2) || !jsonMember(result, "lines").is_array())
        return;
    const auto dx = origin[0].get<double>();
    const auto dy = origin[1].get<double>();
    if (dx == 0 && dy == 0)
        return;

    for (Json& line : result["lines"]) {
        // The "abs" mark makes a second call leave the line alone. The test for a non-empty box
        // must precede moveBox, which looks at the first element.
        if (jsonStringOnly(line, "box_coord") != "abs" && isNonEmptyArray(jsonMember(line, "box"))
            && moveBox(line["box"], dx, dy)) {
            line["box_coord"] = "abs";
        }
    }
}

}
