#pragma once

#include "sightkit/engines/ImageBuffer.h"
#include "sightkit/engines/OperationResults.h"
#include "sightkit/engines/net/NeuralNet.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace grsdk {

struct Letterbox {
    float scale = 1;
    int top = 0;
    int left = 0;
};

struct Box {
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
};

/// Indices of the boxes kept, best score first.
std::vector<int> nmsGreedy(const std::vector<Box>& boxes, const std::vector<float>& scores,
                           float iouThreshold);

/// Finds objects with one single-stage network on a letterboxed square input.
class YoloEngine {
public:
    YoloEngine();

    bool LoadFiles(const std::string& paramPath, const std::string& weightsPath,
                   const std::string& classesPath, bool gpuAllowed);
    bool LoadBlobs(const char* paramText, const std::uint8_t* weights, std::size_t weightsSize,
                   const char* classes, std::size_t classesSize, bool gpuAllowed);

    /// Grouped by class, best first within a class; boxes in pixels of `image`, not clipped.
    std::vector<Detection> Detect(const ImageBuffer& image, float confidence,
                                  float iouThreshold) const;

    bool loaded() const { return m_loaded; }
    bool gpu() const { return m_gpu; }

    /// Detections of a network output of 4 box values and one score per class for each box.
    std::vector<Detection> decode(const Tensor& output, int imageWidth, const Letterbox& box,
                                  float confidence, float iouThreshold) const;

    static constexpr int kInputSide = 640;

private:
    std::unique_ptr<NeuralNet> m_net;
    std::vector<std::string> m_classNames;
    bool m_loaded = false;
    bool m_gpu = false;
};

}
