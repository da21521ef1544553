#pragma once

#include "sightkit/engines/ImageBuffer.h"
#include "sightkit/engines/OperationResults.h"
#include "sightkit/engines/net/NeuralNet.h"

#include <opencv2/core.hpp>

#include <memory>
#include <string>
#include <vector>

namespace grsdk {

/// Class 0 is the blank, then the dictionary's lines, then one space.
using OcrDictionary = std::vector<std::string>;

bool parseOcrDictionary(const char* text, std::size_t size, OcrDictionary* dictionary);
bool readOcrDictionaryFile(const std::string& path, OcrDictionary* dictionary);

struct DecodedText {
    std::string text;
    float score = 0;
};

/// Best class of each step, repeats and blanks collapsed; the score is the mean of the maxima.
DecodedText ctcGreedyDecode(const float* values, int steps, int classes,
                            const OcrDictionary& dictionary);

int ocrGlobalMinSide();

/// Reads text lines with a detection and a recognition network.
class OcrEngine {
public:
    OcrEngine();

    bool LoadFiles(const std::string& detParam, const std::string& detWeights,
                   const std::string& recParam, const std::string& recWeights,
                   const std::string& dictionaryPath, bool gpuAllowed);
    bool LoadBlobs(const char* detParam, const std::uint8_t* detWeights, std::size_t detSize,
                   const char* recParam, const std::uint8_t* recWeights, std::size_t recSize,
                   const char* dictionary, std::size_t dictionarySize, bool gpuAllowed);

    OcrResult Recognize(const ImageBuffer& image, bool recOnly, bool wholeImage) const;

    bool loaded() const { return m_loaded; }

    static constexpr float kDropScore = 0.4F;

private:
    std::unique_ptr<NeuralNet> m_det;
    std::unique_ptr<NeuralNet> m_rec;
    OcrDictionary m_dictionary;
    bool m_loaded = false;
};

OcrResult recognizeText(const NeuralNet* det, const NeuralNet* rec, const OcrDictionary& dictionary,
                        const cv::Mat& image, bool recOnly, float dropScore, bool wholeImage);
std::vector<DecodedText> recognizeLines(const NeuralNet* rec, const std::vector<cv::Mat>& crops,
                                        const OcrDictionary& dictionary);

}
