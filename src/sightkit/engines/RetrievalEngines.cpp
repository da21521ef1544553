#include "sightkit/engines/RetrievalEngines.h"

#include "sightkit/engines/Pixels.h"
#include "sightkit/log/Log.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace grsdk {
namespace {

constexpr float kRgbMean[3] = {123.675F, 116.28F, 103.53F};
constexpr float kRgbScale[3] = {0.017124753F, 0.017507002F, 0.017429193F};
constexpr int kHogWindow = 64;
constexpr int kCells = 8;
constexpr int kBins = 9;
constexpr int kBlocks = kCells - 1;
constexpr float kBlockClip = 0.2F;

// The gradient histograms give up on a sum of squares at 1e-12; an embedding gives up on
// its length at 1e-12.
enum class Cutoff { SumOfSquares, Length };

void normalise(std::span<float> values, Cutoff cutoff = Cutoff::SumOfSquares)
{
    double sum = 0;
    for (float v : values)
        sum += static_cast<double>(v) * v;
    const double length = std::sqrt(sum);
    const bool kept = (cutoff == Cutoff::Length ? length : sum) > 1e-12;
    const float factor = kept ? static_cast<float>(1 / length) : 0.F;
    for (float& v : values)
        v *= factor;
}

std::vector<float> gradientHistogram(const cv::Mat& grey)
{
    std::vector<float> cells(kCells * kCells * kBins, 0.F);
    for (int r = 1; r < kHogWindow - 1; ++r) {
        for (int c = 1; c < kHogWindow - 1; ++c) {
            const float gx = grey.at<float>(r, c + 1) - grey.at<float>(r, c - 1);
            const float gy = grey.at<float>(r + 1, c) - grey.at<float>(r - 1, c);
            const float magnitude = std::sqrt(gx * gx + gy * gy);
            if (!(magnitude > 0))
                continue;
            float angle = std::atan2(gy, gx) * 180.F / 3.1415927F;
            if (angle < 0)
                angle += 180;
            if (angle >= 180)
                angle = 0;
            const float b = angle * 0.05F;
            const int b0 = static_cast<int>(std::floor(b));
            const float fb = b - static_cast<float>(b0);
            const float yc = (static_cast<float>(r) + 0.5F) * 0.125F - 0.5F;
            const float xc = (static_cast<float>(c) + 0.5F) * 0.125F - 0.5F;
            const int cy0 = static_cast<int>(std::floor(yc));
            const int cx0 = static_cast<int>(std::floor(xc));
            const float fy = yc - static_cast<float>(cy0);
            const float fx = xc - static_cast<float>(cx0);
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const float w = (dy ? fy : 1 - fy) * (dx ? fx : 1 - fx);
                    const int cy = cy0 + dy;
                    const int cx = cx0 + dx;
                    if (w == 0 || cy < 0 || cy >= kCells || cx < 0 || cx >= kCells)
                        continue;
                    float* bins = &cells[(cy * kCells + cx) * kBins];
                    bins[b0 % kBins] += (1 - fb) * w * magnitude;
                    bins[(b0 + 1) % kBins] += fb * w * magnitude;
                }
            }
        }
    }
    return cells;
}

}

std::vector<LabelScore> retrieveTopK(const std::vector<float>& query, const FeatureGallery& gallery,
                                     int k)
{
    if (query.empty() || gallery.count == 0
        || static_cast<std::int32_t>(query.size()) != gallery.dim || k <= 0
        || gallery.values.size() < static_cast<std::size_t>(gallery.count) * gallery.dim
        || gallery.labels.size() < static_cast<std::size_t>(gallery.count)) {
        return {};
    }
    std::unordered_map<std::string, float> best;
    for (std::int32_t i = 0; i < gallery.count; ++i) {
        float score = 0;
        const float* row = &gallery.values[static_cast<std::size_t>(i) * gallery.dim];
        for (std::int32_t j = 0; j < gallery.dim; ++j)
            score += query[j] * row[j];
        const auto [entry, inserted] = best.try_emplace(gallery.labels[i], score);
        if (!inserted && score > entry->second)
            entry->second = score;
    }
    std::vector<LabelScore> ranked;
    for (auto& [label, score] : best)
        ranked.push_back({label, score});
    std::sort(ranked.begin(), ranked.end(),
              [](const LabelScore& a, const LabelScore& b) { return a.score > b.score; });
    if (ranked.size() > static_cast<std::size_t>(k))
        ranked.resize(static_cast<std::size_t>(k));
    return ranked;
}

RagEngine::RagEngine()
    : m_net(makeNeuralNet())
{
}

bool RagEngine::LoadFiles(const std::string& paramPath, const std::string& weightsPath,
                          const std::string& galleryPath, bool gpuAllowed)
{
    const bool galleryRead = loadGalleryFile(galleryPath, &m_gallery);
    const bool netLoaded = m_net->loadFiles(paramPath, weightsPath, decideGpu(gpuAllowed));
    m_loaded = galleryRead && netLoaded;
    return m_loaded;
}

bool RagEngine::LoadBlobs(const char* paramText, const std::uint8_t* weights,
                          std::size_t weightsSize, ByteView matrix, ByteView labels,
                          bool gpuAllowed)
{
    bool galleryRead = false;
    if (!matrix.empty() && !labels.empty()) {
        auto values = readNpyFloatMatrix(matrix);
        auto names =
            values ? readNpyLabels(labels, static_cast<std::size_t>(values->rows)) : std::nullopt;
        if (names) {
            m_gallery = {values->rows, values->cols, std::move(values->values), std::move(*names)};
            galleryRead = true;
        }
    }
    const bool netLoaded =
        m_net->loadMemory(paramText, weights, weightsSize, decideGpu(gpuAllowed));
    m_loaded = galleryRead && netLoaded;
    return m_loaded;
}

std::vector<float> RagEngine::Embed(const ImageBuffer& image) const
{
    const cv::Mat pixels = wrapPixels(image);
    if (pixels.empty())
        return {};
    cv::Mat resized;
    cv::resize(pixels, resized, {kInputSide, kInputSide}, 0, 0, cv::INTER_LINEAR);
    Tensor output;
    if (!m_net->run(planarInput(resized, true, kRgbMean, kRgbScale), "in0", "out0", &output))
        return {};
    std::vector<float> embedding = std::move(output.values);
    normalise(embedding, Cutoff::Length);
    return embedding;
}

HeroMatch RagEngine::RecogHero(const ImageBuffer& image) const
{
    HeroMatch match;
    if (!m_loaded || !image.isValid())
        return match;
    match.candidates = retrieveTopK(Embed(image), m_gallery, kCandidates);
    if (!match.candidates.empty()) {
        match.name = match.candidates.front().label;
        match.score = match.candidates.front().score;
    }
    return match;
}

std::optional<cv::Rect> hogSquareRegion(int cols, int rows)
{
    // nearbyint rounds halves to even under the default rounding mode.
    const int x0 = static_cast<int>(std::nearbyint(cols / 4.0));
    const int x1 = static_cast<int>(std::nearbyint(3.0 * cols / 4.0));
    const int side = std::min(std::max(x1 - x0, 1), rows);
    if (side < 1 || x0 + side > cols)
        return std::nullopt;
    return cv::Rect(x0, 0, side, side);
}

std::vector<float> hogDescriptor(const cv::Mat& image, int windowSide)
{
    static std::mutex computing;
    const std::lock_guard lock(computing);
    if (image.empty() || windowSide != kHogWindow)
        return {};
    cv::Mat bgr = image;
    if (image.channels() == 4)
        cv::cvtColor(image, bgr, cv::COLOR_BGRA2BGR);
    const std::optional<cv::Rect> square = hogSquareRegion(bgr.cols, bgr.rows);
    if (!square)
        return {};
    cv::Mat grey;
    cv::cvtColor(bgr(*square), grey, cv::COLOR_BGR2GRAY);
    cv::Mat small;
    cv::resize(grey, small, {kHogWindow, kHogWindow}, 0, 0, cv::INTER_AREA);
    small.convertTo(small, CV_32F);
    const std::vector<float> cells = gradientHistogram(small);

    std::vector<float> descriptor;
    descriptor.reserve(kBlocks * kBlocks * 4 * kBins);
    for (int by = 0; by < kBlocks; ++by) {
        for (int bx = 0; bx < kBlocks; ++bx) {
            std::vector<float> block;
            for (const auto& [cy, cx] :
                 {std::pair{by, bx}, {by, bx + 1}, {by + 1, bx}, {by + 1, bx + 1}}) {
                const float* bins = &cells[(cy * kCells + cx) * kBins];
                block.insert(block.end(), bins, bins + kBins);
            }
            normalise(block);
            for (float& v : block)
                v = std::min(v, kBlockClip);
            normalise(block);
            descriptor.insert(descriptor.end(), block.begin(), block.end());
        }
    }
    normalise(descriptor);
    return descriptor;
}

void HogSkillEngine::take(FloatMatrix matrix, std::vector<std::string> labels)
{
    m_gallery = {matrix.rows, matrix.cols, std::move(matrix.values), std::move(labels)};
}

bool HogSkillEngine::LoadFiles(const std::string& labelsPath)
{
    m_gallery = {};
    m_ready = false;
    if (FeatureGallery gallery; loadNpyGalleryFiles(labelsPath, &gallery))
        m_gallery = std::move(gallery);
    m_ready = m_gallery.count > 0 && m_gallery.dim > 0
              && m_gallery.labels.size() == static_cast<std::size_t>(m_gallery.count);
    return m_ready;
}

bool HogSkillEngine::LoadBlobs(ByteView matrix, ByteView labels)
{
    m_gallery = {};
    m_ready = false;
    if (!matrix.empty() && !labels.empty()) {
        auto values = readNpyFloatMatrix(matrix);
        auto names =
            values ? readNpyLabels(labels, static_cast<std::size_t>(values->rows)) : std::nullopt;
        if (names)
            take(std::move(*values), std::move(*names));
    }
    m_ready = m_gallery.count > 0 && m_gallery.dim > 0
              && m_gallery.labels.size() == static_cast<std::size_t>(m_gallery.count);
    return m_ready;
}

SkillMatch HogSkillEngine::Match(const ImageBuffer& image) const
{
    SkillMatch match;
    const cv::Mat pixels = wrapPixels(image);
    if (!m_ready || pixels.empty() || m_gallery.dim <= 0)
        return match;
    const long cellsPerSide = std::lround(std::sqrt(m_gallery.dim / 36.0));
    const int side = cellsPerSide > 0 ? static_cast<int>(cellsPerSide) * 8 + 8 : kHogWindow;
    const std::vector<float> descriptor = hogDescriptor(pixels, side);
    GRSDK_LOG(Info, "local_hog", "hog feature ready dim=%d actual=%zu gallery=%d", m_gallery.dim,
              descriptor.size(), m_gallery.count);
    if (descriptor.size() != static_cast<std::size_t>(m_gallery.dim))
        return match;
    int best = -1;
    float bestScore = -1e30F;
    for (std::int32_t i = 0; i < m_gallery.count; ++i) {
        float score = 0;
        const float* row = &m_gallery.values[static_cast<std::size_t>(i) * m_gallery.dim];
        for (std::int32_t j = 0; j < m_gallery.dim; ++j)
            score += descriptor[j] * row[j];
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    GRSDK_LOG(Info, "local_hog", "hog similarity ready best=%d score=%.6f", best, bestScore);
    match.score = bestScore;
    if (best < 0 || bestScore < kMinScore)
        return match;
    const std::string& label = m_gallery.labels[best];
    const std::size_t cut = label.find('_');
    if (cut != std::string::npos && cut + 1 < label.size()) {
        match.hero = normalizeHeroName(label.substr(0, cut));
        match.skill = label.substr(cut + 1);
    }
    return match;
}

std::string normalizeHeroName(const std::string& name)
{
    return name;
}

}
