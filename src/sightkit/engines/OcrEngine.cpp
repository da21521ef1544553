#include "sightkit/engines/OcrEngine.h"

#include "sightkit/engines/ModelFiles.h"
#include "sightkit/engines/Pixels.h"
#include "sightkit/engines/TextDetection.h"
#include "sightkit/log/Log.h"
#include "sightkit/util/Settings.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <numeric>

namespace grsdk {
namespace {

constexpr int kLineHeight = 48;
constexpr float kBaseRatio = 320.F / 48.F;
constexpr std::size_t kBatch = 6;
constexpr float kMean = 127.5F;
constexpr float kScale = 1 / 127.5F;

std::atomic<bool> geometryLogged{false};
std::atomic<bool> minSideWarned{false};

void trimAsciiSpace(std::string& text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.back()))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && space(text[start]))
        ++start;
    text.erase(0, start);
}

Tensor lineInput(const cv::Mat& crop, int resizedWidth, int targetWidth)
{
    cv::Mat resized;
    cv::resize(crop, resized, {resizedWidth, kLineHeight}, 0, 0, cv::INTER_LINEAR);
    Tensor tensor{3, 3, kLineHeight, targetWidth, {}};
    const std::size_t plane = static_cast<std::size_t>(kLineHeight) * targetWidth;
    tensor.values.assign(plane * 3, 0.F);
    for (int y = 0; y < kLineHeight; ++y) {
        const std::uint8_t* row = resized.ptr<std::uint8_t>(y);
        for (int x = 0; x < resizedWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                tensor.values[c * plane + static_cast<std::size_t>(y) * targetWidth + x] =
                    (row[x * resized.channels() + c] - kMean) * kScale;
            }
        }
    }
    return tensor;
}

DecodedText recognizeLine(const NeuralNet* rec, const cv::Mat& crop, float maxRatio,
                          const OcrDictionary& dictionary)
{
    if (!rec || crop.empty())
        return {};
    const int targetWidth = static_cast<int>(maxRatio * kLineHeight);
    const float ratio = static_cast<float>(crop.cols) / static_cast<float>(std::max(crop.rows, 1));
    const float width = std::ceil(ratio * kLineHeight);
    int resizedWidth =
        width > static_cast<float>(targetWidth) ? targetWidth : static_cast<int>(width);
    resizedWidth = std::max(1, std::min(resizedWidth, targetWidth));
    Tensor output;
    if (!rec->run(lineInput(crop, resizedWidth, targetWidth), "in0", "out0", &output))
        return {};
    if (!geometryLogged.exchange(true))
        GRSDK_LOG(Info, "local_ocr",
                  "rec out geom: dims=%d w=%d h=%d c=%d elempack=%d elemsize=%zu elembits=%d",
                  output.dims, output.w, output.h, output.c, 1, sizeof(float), 32);
    const int total = static_cast<int>(output.values.size());
    const int classes = static_cast<int>(dictionary.size());
    if (classes <= 0 || total <= 0 || total % classes != 0) {
        GRSDK_LOG(Warning, "local_ocr", "rec out vs dict mismatch: total=%d numClasses=%d", total,
                  classes);
        return {};
    }
    DecodedText decoded =
        ctcGreedyDecode(output.values.data(), total / classes, classes, dictionary);
    if (ocrDiagEnabled())
        GRSDK_LOG(Info, "local_ocr",
                  "diag rec input=%dx%d max_wh=%.3f out_total=%d classes=%d text='%s' score=%.6f "
                  "drop_score=0.4",
                  crop.cols, crop.rows, maxRatio, total, classes, decoded.text.c_str(),
                  decoded.score);
    return decoded;
}

OcrResult assembleOcrResult(std::vector<OcrLine> lines)
{
    OcrResult result;
    for (const OcrLine& line : lines) {
        if (line.text.empty())
            continue;
        if (!result.text.empty())
            result.text += ' ';
        result.text += line.text;
    }
    result.lines = std::move(lines);
    return result;
}

}

bool parseOcrDictionary(const char* text, std::size_t size, OcrDictionary* dictionary)
{
    if (!text || !dictionary)
        return false;
    dictionary->clear();
    dictionary->push_back("blank");
    for (std::string& line : splitTextLines(text, size))
        dictionary->push_back(std::move(line));
    dictionary->push_back(" ");
    return dictionary->size() > 1;
}

bool readOcrDictionaryFile(const std::string& path, OcrDictionary* dictionary)
{
    const auto bytes = readWholeFile(path);
    if (!bytes)
        return false;
    return parseOcrDictionary(reinterpret_cast<const char*>(bytes->data()), bytes->size(),
                              dictionary);
}

DecodedText ctcGreedyDecode(const float* values, int steps, int classes,
                            const OcrDictionary& dictionary)
{
    DecodedText decoded;
    if (!values || steps <= 0 || classes <= 0 || dictionary.empty())
        return decoded;
    int previous = -1;
    double sum = 0;
    int emitted = 0;
    for (int t = 0; t < steps; ++t) {
        const float* row = values + static_cast<std::ptrdiff_t>(t) * classes;
        int best = 0;
        for (int k = 1; k < classes; ++k) {
            if (row[k] > row[best])
                best = k;
        }
        if (best != previous && best != 0 && best < static_cast<int>(dictionary.size())) {
            decoded.text += dictionary[best];
            sum += row[best];
            ++emitted;
        }
        previous = best;
    }
    decoded.score = emitted > 0 ? static_cast<float>(sum / emitted) : 0.F;
    return decoded;
}

int ocrGlobalMinSide()
{
    const char* raw = std::getenv("GRSDK_OCR_GLOBAL_MIN_SIDE");
    if (!raw)
        return -1;
    std::string value = raw;
    trimAsciiSpace(value);
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (value.empty())
        return -1;
    if (value == "0")
        return 0;
    for (const char* original : {"original", "orig", "native", "raw", "source", "-1"}) {
        if (value == original)
            return -1;
    }
    int side = 0;
    // A leading plus sign is taken like a minus sign is; the value must still be above 0.
    const char* first = value.data() + (value.size() > 1 && value.front() == '+' ? 1 : 0);
    const auto [end, status] = std::from_chars(first, value.data() + value.size(), side);
    if (status == std::errc() && end == value.data() + value.size() && side > 0)
        return side;
    if (!minSideWarned.exchange(true))
        GRSDK_LOG(
            Warning, "local_ocr",
            "GRSDK_OCR_GLOBAL_MIN_SIDE=%s 非法（需正整数 N / original / 0），回落到编译期默认值 %d",
            raw, -1);
    return -1;
}

std::vector<DecodedText> recognizeLines(const NeuralNet* rec, const std::vector<cv::Mat>& crops,
                                        const OcrDictionary& dictionary)
{
    std::vector<DecodedText> results(crops.size());
    if (!rec)
        return results;
    std::vector<float> ratios(crops.size());
    for (std::size_t i = 0; i < crops.size(); ++i) {
        ratios[i] = crops[i].empty() ? 0.F
                                     : static_cast<float>(crops[i].cols)
                                           / static_cast<float>(std::max(crops[i].rows, 1));
    }
    std::vector<std::size_t> order(crops.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return ratios[a] < ratios[b]; });
    for (std::size_t start = 0; start < order.size(); start += kBatch) {
        const std::size_t end = std::min(order.size(), start + kBatch);
        float maxRatio = kBaseRatio;
        for (std::size_t i = start; i < end; ++i)
            maxRatio = std::max(maxRatio, ratios[order[i]]);
        for (std::size_t i = start; i < end; ++i)
            results[order[i]] = recognizeLine(rec, crops[order[i]], maxRatio, dictionary);
    }
    return results;
}

OcrResult recognizeText(const NeuralNet* det, const NeuralNet* rec, const OcrDictionary& dictionary,
                        const cv::Mat& image, bool recOnly, float dropScore, bool wholeImage)
{
    if (!det || !rec || image.empty() || dictionary.empty())
        return {};
    if (recOnly) {
        const DecodedText line = recognizeLines(rec, {image}, dictionary).front();
        if (line.score < dropScore || line.text.empty())
            return {};
        return assembleOcrResult({{line.text, line.score, 0, 0, static_cast<float>(image.cols),
                                   static_cast<float>(image.rows), true}});
    }
    int sizeMode = 0;
    if (wholeImage) {
        sizeMode = ocrGlobalMinSide();
        if (sizeMode > 0)
            GRSDK_LOG(Info, "local_ocr", "全局 OCR 走最短边语义: src=%dx%d min_side=%d", image.cols,
                      image.rows, sizeMode);
        else if (sizeMode < 0)
            GRSDK_LOG(Info, "local_ocr",
                      "全局 OCR 走原图分辨率: src=%dx%d（不缩放，仅 stride=32 对齐）", image.cols,
                      image.rows);
    }
    const bool diag = ocrDiagEnabled();
    std::vector<TextBox> boxes = detectTextBoxes(det, image, sizeMode);
    if (boxes.empty()) {
        if (diag)
            GRSDK_LOG(Info, "local_ocr", "diag recognize exit=boxes_empty global=%d", wholeImage);
        return {};
    }
    boxes = sortTextBoxes(std::move(boxes));
    std::vector<cv::Mat> crops;
    std::vector<TextBox> cropBoxes;
    for (const TextBox& box : boxes) {
        cv::Mat crop = cropTextLine(image, box);
        if (crop.empty())
            continue;
        crops.push_back(std::move(crop));
        cropBoxes.push_back(box);
    }
    if (crops.empty()) {
        if (diag)
            GRSDK_LOG(Info, "local_ocr", "diag recognize exit=line_crops_empty boxes=%zu",
                      boxes.size());
        return {};
    }
    const std::vector<DecodedText> results = recognizeLines(rec, crops, dictionary);
    std::vector<OcrLine> lines;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i].score >= dropScore && !results[i].text.empty()) {
            OcrLine line{results[i].text,
                         results[i].score,
                         cropBoxes[i][0].x,
                         cropBoxes[i][0].y,
                         cropBoxes[i][0].x,
                         cropBoxes[i][0].y,
                         true};
            for (const auto& p : cropBoxes[i]) {
                line.x_min = std::min(line.x_min, p.x);
                line.y_min = std::min(line.y_min, p.y);
                line.x_max = std::max(line.x_max, p.x);
                line.y_max = std::max(line.y_max, p.y);
            }
            lines.push_back(std::move(line));
        } else if (diag) {
            GRSDK_LOG(Info, "local_ocr",
                      "diag rec dropped index=%zu text='%s' score=%.6f threshold=%.3f", i,
                      results[i].text.c_str(), results[i].score, dropScore);
        }
    }
    if (diag)
        GRSDK_LOG(Info, "local_ocr", "diag recognize result boxes=%zu crops=%zu lines=%zu",
                  boxes.size(), crops.size(), lines.size());
    return assembleOcrResult(std::move(lines));
}

OcrEngine::OcrEngine()
    : m_det(makeNeuralNet())
    , m_rec(makeNeuralNet())
{
}

bool OcrEngine::LoadFiles(const std::string& detParam, const std::string& detWeights,
                          const std::string& recParam, const std::string& recWeights,
                          const std::string& dictionaryPath, bool gpuAllowed)
{
    m_loaded = false;
    if (!readOcrDictionaryFile(dictionaryPath, &m_dictionary))
        return false;
    const bool gpu = decideGpu(gpuAllowed);
    m_loaded =
        m_det->loadFiles(detParam, detWeights, gpu) && m_rec->loadFiles(recParam, recWeights, gpu);
    return m_loaded;
}

bool OcrEngine::LoadBlobs(const char* detParam, const std::uint8_t* detWeights, std::size_t detSize,
                          const char* recParam, const std::uint8_t* recWeights, std::size_t recSize,
                          const char* dictionary, std::size_t dictionarySize, bool gpuAllowed)
{
    m_loaded = false;
    if (!parseOcrDictionary(dictionary, dictionarySize, &m_dictionary))
        return false;
    const bool gpu = decideGpu(gpuAllowed);
    m_loaded = m_det->loadMemory(detParam, detWeights, detSize, gpu)
               && m_rec->loadMemory(recParam, recWeights, recSize, gpu);
    return m_loaded;
}

OcrResult OcrEngine::Recognize(const ImageBuffer& image, bool recOnly, bool wholeImage) const
{
    const cv::Mat pixels = wrapPixels(image);
    if (!m_loaded || pixels.empty())
        return {};
    return recognizeText(m_det.get(), m_rec.get(), m_dictionary, pixels, recOnly, kDropScore,
                         wholeImage);
}

}
