#include "sightkit/engines/YoloEngine.h"

#include "sightkit/engines/ModelFiles.h"
#include "sightkit/engines/Pixels.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace grsdk {
namespace {

constexpr float kPadGrey = 114;
constexpr float kNoMean[3] = {0, 0, 0};
constexpr float kUnitScale[3] = {1 / 255.F, 1 / 255.F, 1 / 255.F};
constexpr int kBoxValues = 4;

float iou(const Box& a, const Box& b)
{
    const float width = std::max(0.F, std::min(a.x2, b.x2) - std::max(a.x1, b.x1));
    const float height = std::max(0.F, std::min(a.y2, b.y2) - std::max(a.y1, b.y1));
    const float inter = width * height;
    const float areaA = (a.x2 - a.x1) * (a.y2 - a.y1);
    const float areaB = (b.x2 - b.x1) * (b.y2 - b.y1);
    return inter / (areaA + areaB - inter + 1e-12F);
}

cv::Mat letterbox(const cv::Mat& image, int side, Letterbox* box)
{
    const float scale =
        static_cast<float>(side) / static_cast<float>(std::max(image.cols, image.rows));
    // An extreme aspect ratio would round a side to nothing.
    const int newWidth = std::max(1, static_cast<int>(std::lround(image.cols * scale)));
    const int newHeight = std::max(1, static_cast<int>(std::lround(image.rows * scale)));
    cv::Mat resized;
    cv::resize(image, resized, {newWidth, newHeight}, 0, 0, cv::INTER_LINEAR);
    const int top = (side - newHeight) / 2;
    const int left = (side - newWidth) / 2;
    const double alpha = image.channels() == 4 ? 255 : 0;
    cv::Mat padded;
    cv::copyMakeBorder(resized, padded, top, side - newHeight - top, left, side - newWidth - left,
                       cv::BORDER_CONSTANT, {kPadGrey, kPadGrey, kPadGrey, alpha});
    *box = {scale, top, left};
    return padded;
}

}

std::vector<int> nmsGreedy(const std::vector<Box>& boxes, const std::vector<float>& scores,
                           float iouThreshold)
{
    std::vector<int> order(boxes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return scores[a] > scores[b]; });
    std::vector<bool> suppressed(boxes.size());
    std::vector<int> kept;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (suppressed[order[i]])
            continue;
        kept.push_back(order[i]);
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            if (!suppressed[order[j]] && iou(boxes[order[i]], boxes[order[j]]) > iouThreshold)
                suppressed[order[j]] = true;
        }
    }
    return kept;
}

YoloEngine::YoloEngine()
    : m_net(makeNeuralNet())
{
}

bool YoloEngine::LoadFiles(const std::string& paramPath, const std::string& weightsPath,
                           const std::string& classesPath, bool gpuAllowed)
{
    m_classNames = readTextLines(classesPath);
    m_gpu = decideGpu(gpuAllowed);
    m_loaded = m_net->loadFiles(paramPath, weightsPath, m_gpu);
    return m_loaded;
}

bool YoloEngine::LoadBlobs(const char* paramText, const std::uint8_t* weights,
                           std::size_t weightsSize, const char* classes, std::size_t classesSize,
                           bool gpuAllowed)
{
    m_classNames = splitTextLines(classes, classesSize);
    m_gpu = decideGpu(gpuAllowed);
    m_loaded = m_net->loadMemory(paramText, weights, weightsSize, m_gpu);
    return m_loaded;
}

std::vector<Detection> YoloEngine::Detect(const ImageBuffer& image, float confidence,
                                          float iouThreshold) const
{
    if (!m_loaded)
        return {};
    const cv::Mat pixels = wrapPixels(image);
    if (pixels.empty())
        return {};
    Letterbox box;
    const cv::Mat square = letterbox(pixels, kInputSide, &box);
    Tensor output;
    if (!m_net->run(planarInput(square, true, kNoMean, kUnitScale), "in0", "out0", &output))
        return {};
    return decode(output, image.width, box, confidence, iouThreshold);
}

std::vector<Detection> YoloEngine::decode(const Tensor& output, int imageWidth,
                                          const Letterbox& box, float confidence,
                                          float iouThreshold) const
{
    const int rows = output.h;
    const int cols = output.w;
    if (rows < 1 || cols < 1
        || output.values.size() < static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols))
        return {};
    const bool attributeMajor = rows <= cols;
    const int boxCount = attributeMajor ? cols : rows;
    const int classCount = std::min(rows, cols) - kBoxValues;
    if (classCount < 1)
        return {};
    const auto value = [&](int boxIndex, int attribute) {
        return attributeMajor
                   ? output.values[static_cast<std::size_t>(attribute) * cols + boxIndex]
                   : output.values[static_cast<std::size_t>(boxIndex) * cols + attribute];
    };
    // The horizontal pad is taken from the unrounded width, as the galleries were measured.
    const float padX =
        (static_cast<float>(kInputSide) - std::trunc(static_cast<float>(imageWidth) * box.scale))
        * 0.5F;
    std::vector<Detection> detections;
    for (int c = 0; c < classCount; ++c) {
        std::vector<Box> boxes;
        std::vector<float> scores;
        for (int i = 0; i < boxCount; ++i) {
            const float score = value(i, kBoxValues + c);
            if (!(score > confidence))
                continue;
            const float cx = value(i, 0), cy = value(i, 1), w = value(i, 2), h = value(i, 3);
            boxes.push_back(
                {(cx - w * 0.5F - padX) / box.scale, (cy - h * 0.5F - box.top) / box.scale,
                 (cx + w * 0.5F - padX) / box.scale, (cy + h * 0.5F - box.top) / box.scale});
            scores.push_back(score);
        }
        if (boxes.empty())
            continue;
        const std::string name =
            c < static_cast<int>(m_classNames.size()) ? m_classNames[c] : std::to_string(c);
        for (int kept : nmsGreedy(boxes, scores, iouThreshold)) {
            const Box& b = boxes[kept];
            const auto corner = [](float v) {
                const double rounded = std::round(static_cast<double>(v));
                return static_cast<std::int32_t>(
                    std::clamp(rounded, double(INT32_MIN), double(INT32_MAX)));
            };
            detections.push_back(
                {c, name, scores[kept], {corner(b.x1), corner(b.y1), corner(b.x2), corner(b.y2)}});
        }
    }
    return detections;
}

}
