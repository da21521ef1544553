#include "sightkit/engines/TextDetection.h"

#include "sightkit/log/Log.h"
#include "sightkit/util/Settings.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace grsdk {
namespace {

constexpr float kBinaryThreshold = 0.3F;
constexpr float kDefaultBoxThreshold = 0.6F;
constexpr std::size_t kMaxContours = 1000;
constexpr float kMinSide = 3;
constexpr float kMinExpandedSide = 5;
constexpr float kExpandRatio = 1.5F;
constexpr float kMinEdge = 3;
constexpr float kRowBand = 10;
constexpr int kLongSideLimit = 960;
constexpr float kMaxEnlargement = 4;
constexpr int kStride = 32;
constexpr float kRotateRatio = 1.5F;

float fromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

const float kLegacyMean[3] = {fromBits(0x42CF0F5C), fromBits(0x42E88F5C), fromBits(0x42F7599A)};
const float kLegacyScale[3] = {fromBits(0x3C8EC7AB), fromBits(0x3C8F6AD8), fromBits(0x3C8C4936)};
const float kReferenceMean[3] = {kLegacyMean[2], kLegacyMean[1], kLegacyMean[0]};
const float kReferenceScale[3] = {kLegacyScale[2], kLegacyScale[1], kLegacyScale[0]};

bool referencePreprocess()
{
    const std::string mode = environmentText("GRSDK_OCR_DET_PREPROCESS");
    return mode == "reference" || mode == "REFERENCE" || mode == "rgb" || mode == "RGB";
}

int roundToStride(float side)
{
    const int rounded = static_cast<int>(std::round(std::trunc(side) / kStride)) * kStride;
    return std::max(kStride, rounded);
}

float distance(cv::Point2f a, cv::Point2f b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

template <typename Number>
bool parseWhole(std::string_view text, Number* value)
{
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && status == std::errc() && end == text.data() + text.size();
}

}

bool ocrDiagEnabled()
{
    const std::string value = environmentText("GRSDK_OCR_DIAG");
    return value == "1" || value == "true" || value == "TRUE";
}

float ocrBoxThreshold()
{
    const std::string text = environmentText("GRSDK_OCR_BOX_THRESHOLD");
    float value = 0;
    if (text.empty() || !parseWhole(text, &value) || !std::isfinite(value) || value <= 0
        || value >= 1) {
        return kDefaultBoxThreshold;
    }
    return value;
}

bool ocrForcedDetSize(int* width, int* height)
{
    const std::string text = environmentText("GRSDK_OCR_FORCE_DET_SIZE");
    const std::size_t cut = text.find_first_of("xX");
    if (text.empty() || cut == std::string::npos)
        return false;
    int w = 0;
    int h = 0;
    if (!parseWhole(std::string_view(text).substr(0, cut), &w)
        || !parseWhole(std::string_view(text).substr(cut + 1), &h) || w < 32 || w > 4096 || h < 32
        || h > 4096) {
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

cv::Size detectionInputSize(int width, int height, int sizeMode)
{
    float scale = 1;
    if (sizeMode > 0) {
        scale = static_cast<float>(sizeMode) / static_cast<float>(std::min(width, height));
        if (scale > kMaxEnlargement) {
            GRSDK_LOG(Warning, "local_ocr",
                      "全局 OCR 最短边 %d 需放大 %.2fx，超过上限 %.1fx 已截断（src=%dx%d）",
                      sizeMode, scale, kMaxEnlargement, width, height);
            scale = kMaxEnlargement;
        }
    } else if (sizeMode == 0 && std::max(width, height) > kLongSideLimit) {
        scale = static_cast<float>(kLongSideLimit) / static_cast<float>(std::max(width, height));
    }
    return {roundToStride(static_cast<float>(width) * scale),
            roundToStride(static_cast<float>(height) * scale)};
}

std::array<cv::Point2f, 4> orderedRectCorners(const cv::RotatedRect& rect, float* shortSide)
{
    cv::Point2f corners[4];
    rect.points(corners);
    std::stable_sort(std::begin(corners), std::end(corners),
                     [](cv::Point2f a, cv::Point2f b) { return a.x < b.x; });
    const bool leftDown = corners[1].y > corners[0].y;
    const bool rightDown = corners[3].y > corners[2].y;
    const cv::Point2f topLeft = leftDown ? corners[0] : corners[1];
    const cv::Point2f bottomLeft = leftDown ? corners[1] : corners[0];
    const cv::Point2f topRight = rightDown ? corners[2] : corners[3];
    const cv::Point2f bottomRight = rightDown ? corners[3] : corners[2];
    *shortSide = std::min(rect.size.width, rect.size.height);
    return {topLeft, topRight, bottomRight, bottomLeft};
}

float polygonMeanScore(const cv::Mat& map, const std::array<cv::Point2f, 4>& points)
{
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (const auto& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const int x0 = std::clamp(static_cast<int>(std::floor(minX)), 0, map.cols - 1);
    const int x1 = std::clamp(static_cast<int>(std::ceil(maxX)), 0, map.cols - 1);
    const int y0 = std::clamp(static_cast<int>(std::floor(minY)), 0, map.rows - 1);
    const int y1 = std::clamp(static_cast<int>(std::ceil(maxY)), 0, map.rows - 1);
    if (x1 < x0 || y1 < y0)
        return 0;
    cv::Mat mask = cv::Mat::zeros(y1 - y0 + 1, x1 - x0 + 1, CV_8UC1);
    std::vector<cv::Point> polygon;
    for (const auto& p : points)
        polygon.emplace_back(static_cast<int>(p.x) - x0, static_cast<int>(p.y) - y0);
    cv::fillPoly(mask, std::vector{polygon}, 1, cv::LINE_8);
    return static_cast<float>(cv::mean(map(cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1)), mask)[0]);
}

std::vector<TextBox> boxesFromProbabilityMap(const float* map, int mapHeight, int mapWidth,
                                             int sourceWidth, int sourceHeight)
{
    const float threshold = ocrBoxThreshold();
    const cv::Mat probabilities(mapHeight, mapWidth, CV_32F, const_cast<float*>(map));
    cv::Mat bitmap = probabilities > kBinaryThreshold;
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(bitmap, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    std::vector<TextBox> boxes;
    for (std::size_t i = 0; i < std::min(contours.size(), kMaxContours); ++i) {
        if (contours[i].size() < 3)
            continue;
        const cv::RotatedRect rect = cv::minAreaRect(contours[i]);
        float side = 0;
        const auto corners = orderedRectCorners(rect, &side);
        if (side < kMinSide || polygonMeanScore(probabilities, corners) < threshold)
            continue;
        const float perimeter = 2 * (rect.size.width + rect.size.height);
        if (perimeter <= 1e-6F)
            continue;
        const float grow = rect.size.width * rect.size.height * kExpandRatio / perimeter;
        const cv::RotatedRect expanded(
            rect.center, {rect.size.width + 2 * grow, rect.size.height + 2 * grow}, rect.angle);
        float expandedSide = 0;
        const auto grown = orderedRectCorners(expanded, &expandedSide);
        if (expandedSide < kMinExpandedSide)
            continue;
        TextBox box;
        for (int k = 0; k < 4; ++k) {
            box[k].x = std::clamp(std::round(grown[k].x / static_cast<float>(mapWidth)
                                             * static_cast<float>(sourceWidth)),
                                  0.F, static_cast<float>(sourceWidth));
            box[k].y = std::clamp(std::round(grown[k].y / static_cast<float>(mapHeight)
                                             * static_cast<float>(sourceHeight)),
                                  0.F, static_cast<float>(sourceHeight));
        }
        boxes.push_back(box);
    }
    return boxes;
}

std::vector<TextBox> detectTextBoxes(const NeuralNet* det, const cv::Mat& image, int sizeMode)
{
    if (!det || image.empty())
        return {};
    cv::Size input = detectionInputSize(image.cols, image.rows, sizeMode);
    const bool diag = ocrDiagEnabled();
    if (int w = 0, h = 0; ocrForcedDetSize(&w, &h)) {
        input = {w, h};
        if (diag)
            GRSDK_LOG(Info, "local_ocr", "diag det force input=%dx%d (source=%dx%d)", w, h,
                      image.cols, image.rows);
    }
    cv::Mat resized;
    cv::resize(image, resized, input, 0, 0, cv::INTER_LINEAR);
    const bool reference = referencePreprocess();
    if (diag)
        GRSDK_LOG(Info, "local_ocr", "diag det preprocess=%s", reference ? "reference" : "legacy");
    const Tensor tensor = [&] {
        Tensor t{3, 3, resized.rows, resized.cols, {}};
        const std::size_t plane = static_cast<std::size_t>(resized.rows) * resized.cols;
        t.values.resize(plane * 3);
        const float* mean = reference ? kReferenceMean : kLegacyMean;
        const float* scale = reference ? kReferenceScale : kLegacyScale;
        for (int y = 0; y < resized.rows; ++y) {
            const std::uint8_t* row = resized.ptr<std::uint8_t>(y);
            for (int x = 0; x < resized.cols; ++x) {
                for (int c = 0; c < 3; ++c) {
                    t.values[c * plane + static_cast<std::size_t>(y) * resized.cols + x] =
                        (row[x * resized.channels() + c] - mean[c]) * scale[c];
                }
            }
        }
        return t;
    }();
    Tensor map;
    if (!det->run(tensor, "in0", "out0", &map) || map.w <= 0 || map.h <= 0
        || map.values.size() < static_cast<std::size_t>(map.w) * map.h) {
        return {};
    }
    if (diag) {
        const auto [low, high] = std::minmax_element(map.values.begin(), map.values.end());
        double sum = 0;
        for (float v : map.values)
            sum += v;
        GRSDK_LOG(
            Info, "local_ocr",
            "diag det input=%dx%d out dims=%d w=%d h=%d c=%d n=%zu min=%.6f max=%.6f mean=%.6f",
            input.width, input.height, map.dims, map.w, map.h, map.c, map.values.size(), *low,
            *high, sum / static_cast<double>(map.values.size()));
    }
    std::vector<TextBox> boxes =
        boxesFromProbabilityMap(map.values.data(), map.h, map.w, image.cols, image.rows);
    const std::size_t before = boxes.size();
    std::erase_if(boxes, [](const TextBox& box) {
        return !(distance(box[0], box[1]) > kMinEdge) || !(distance(box[0], box[3]) > kMinEdge);
    });
    if (diag)
        GRSDK_LOG(
            Info, "local_ocr",
            "diag det boxes before_size_filter=%zu final=%zu threshold=0.3 box_threshold=%.3f",
            before, boxes.size(), ocrBoxThreshold());
    return boxes;
}

std::vector<TextBox> sortTextBoxes(std::vector<TextBox> boxes)
{
    std::sort(boxes.begin(), boxes.end(), [](const TextBox& a, const TextBox& b) {
        return a[0].y != b[0].y ? a[0].y < b[0].y : a[0].x < b[0].x;
    });
    for (std::size_t i = 0; i + 1 < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j-- > 0;) {
            if (std::abs(boxes[j + 1][0].y - boxes[j][0].y) < kRowBand
                && boxes[j][0].x > boxes[j + 1][0].x) {
                std::swap(boxes[j], boxes[j + 1]);
            } else {
                break;
            }
        }
    }
    return boxes;
}

cv::Mat cropTextLine(const cv::Mat& image, const TextBox& box)
{
    const int width =
        static_cast<int>(std::max(distance(box[0], box[1]), distance(box[2], box[3])));
    const int height =
        static_cast<int>(std::max(distance(box[0], box[3]), distance(box[1], box[2])));
    if (width <= 0 || height <= 0)
        return {};
    const cv::Point2f target[4] = {{0, 0},
                                   {static_cast<float>(width), 0},
                                   {static_cast<float>(width), static_cast<float>(height)},
                                   {0, static_cast<float>(height)}};
    const cv::Mat transform = cv::getPerspectiveTransform(box.data(), target);
    cv::Mat line;
    cv::warpPerspective(image, line, transform, {width, height}, cv::INTER_CUBIC,
                        cv::BORDER_REPLICATE);
    if (line.rows > 0 && line.cols > 0
        && static_cast<float>(line.rows) / static_cast<float>(line.cols) >= kRotateRatio) {
        cv::rotate(line, line, cv::ROTATE_90_COUNTERCLOCKWISE);
    }
    return line;
}

}
