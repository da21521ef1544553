#pragma once

#include "sightkit/engines/net/NeuralNet.h"

#include <opencv2/core.hpp>

#include <array>
#include <vector>

/// Finding text lines for the text engine, and cutting them out upright.
namespace grsdk {

/// Top-left, top-right, bottom-right, bottom-left, in pixels of the source image.
using TextBox = std::array<cv::Point2f, 4>;

/// `sizeMode` above 0 scales the shorter side to it, 0 limits the longer side, below 0 keeps the
/// resolution. Boxes come filtered by size, not yet ordered.
std::vector<TextBox> detectTextBoxes(const NeuralNet* det, const cv::Mat& image, int sizeMode);
std::vector<TextBox> boxesFromProbabilityMap(const float* map, int mapHeight, int mapWidth,
                                             int sourceWidth, int sourceHeight);
float polygonMeanScore(const cv::Mat& map, const std::array<cv::Point2f, 4>& points);
std::array<cv::Point2f, 4> orderedRectCorners(const cv::RotatedRect& rect, float* shortSide);
std::vector<TextBox> sortTextBoxes(std::vector<TextBox> boxes);
cv::Mat cropTextLine(const cv::Mat& image, const TextBox& box);

float ocrBoxThreshold();
bool ocrForcedDetSize(int* width, int* height);
bool ocrDiagEnabled();

/// The detection input size of an image under a size mode, before any forced size.
cv::Size detectionInputSize(int width, int height, int sizeMode);

}
