#pragma once

#include "sightkit/engines/ImageBuffer.h"
#include "sightkit/engines/ModelFiles.h"
#include "sightkit/engines/OperationResults.h"
#include "sightkit/engines/net/NeuralNet.h"

#include <opencv2/core.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace grsdk {

/// The best `k` labels by dot product, each with its best row's score.
std::vector<LabelScore> retrieveTopK(const std::vector<float>& query, const FeatureGallery& gallery,
                                     int k);

/// Names a hero crop by its embedding's nearest gallery rows.
class RagEngine {
public:
    RagEngine();

    bool LoadFiles(const std::string& paramPath, const std::string& weightsPath,
                   const std::string& galleryPath, bool gpuAllowed);
    bool LoadBlobs(const char* paramText, const std::uint8_t* weights, std::size_t weightsSize,
                   ByteView matrix, ByteView labels, bool gpuAllowed);

    /// Unit length; empty on failure.
    std::vector<float> Embed(const ImageBuffer& image) const;
    HeroMatch RecogHero(const ImageBuffer& image) const;

    bool loaded() const { return m_loaded; }

    static constexpr int kInputSide = 224;
    static constexpr int kCandidates = 5;

private:
    std::unique_ptr<NeuralNet> m_net;
    FeatureGallery m_gallery;
    bool m_loaded = false;
};

/// The square at the top centre of an icon that its descriptor describes; none for an icon too
/// small.
std::optional<cv::Rect> hogSquareRegion(int cols, int rows);

/// 1764 values of oriented gradients of the square at the top centre of an icon; empty unless
/// the window side is 64.
std::vector<float> hogDescriptor(const cv::Mat& image, int windowSide);

/// Names a skill icon by its most similar gallery row, labelled "hero_skill".
class HogSkillEngine {
public:
    bool LoadFiles(const std::string& labelsPath);
    bool LoadBlobs(ByteView matrix, ByteView labels);
    SkillMatch Match(const ImageBuffer& image) const;

    bool ready() const { return m_ready; }

    static constexpr float kMinScore = 0.55F;

private:
    void take(FloatMatrix matrix, std::vector<std::string> labels);

    FeatureGallery m_gallery;
    bool m_ready = false;
};

/// Corrections of hero names as galleries spell them; none are known for the games served.
std::string normalizeHeroName(const std::string& name);

}
