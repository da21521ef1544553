#pragma once

#include "sightkit/engines/ImageBuffer.h"
#include "sightkit/engines/net/NeuralNet.h"

#include <opencv2/core.hpp>

/// Where the engines turn pixels into network input. Matrices wrap the buffer's memory.
namespace grsdk {

/// A 4-channel matrix for BGRA, else 3-channel; empty for an invalid buffer.
cv::Mat wrapPixels(const ImageBuffer& image);

/// Per channel (value − mean) × scale, in R, G, B order when `toRgb`, else B, G, R; the alpha
/// channel is dropped.
Tensor planarInput(const cv::Mat& pixels, bool toRgb, const float mean[3], const float scale[3]);

}
