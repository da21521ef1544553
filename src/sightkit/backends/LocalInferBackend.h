#pragma once

#include "sightkit/backends/IInferenceBackend.h"
#include "sightkit/engines/ImageBuffer.h"
#include "sightkit/engines/OcrEngine.h"
#include "sightkit/engines/RetrievalEngines.h"
#include "sightkit/engines/YoloEngine.h"

#include <map>
#include <memory>
#include <string>

namespace grsdk {

/// The memory one network is loaded from: the structure text with a terminating zero, and the
/// weights on a 32-byte boundary. It must stay in place while its network is in use.
struct ModelBlobHolder {
    std::vector<char> paramText;
    std::vector<std::uint8_t> weightStorage;
    const std::uint8_t* weights = nullptr;
    std::size_t weightLength = 0;
};

/// The role files of one "models_manifest.json".
struct ModelManifest {
    std::string dir;
    bool found = false;
    std::map<std::string, std::string> roles;

    /// The role's file joined to the manifest's folder; empty for an unknown role.
    std::string lookup(const std::string& role) const;
};

std::string joinModelPath(const std::string& dir, const std::string& name);
ModelManifest readModelManifest(const std::string& dir);

/// Runs every model in this process, on frames bound without copying.
class LocalInferBackend : public IInferenceBackend {
public:
    bool Init(const InferBackendConfig& config, std::string* error) override;
    bool Detect(const std::string& request, std::string* reply, std::string* error) override;
    bool RecogText(const std::string& request, std::string* reply, std::string* error) override;
    bool RecogHero(const std::string& request, std::string* reply, std::string* error) override;
    bool RecogSkill(const std::string& request, std::string* reply, std::string* error) override;
    bool RunTasks(const std::string& plan, const std::string& context, std::string* reply,
                  std::string* error) override;
    const char* Name() const override { return "local"; }
    bool BindBgraFrame(const std::uint8_t* bgra, int width, int height, std::size_t byteSize,
                       std::string* error) override;
    void UnbindBgraFrame() override { m_boundFrame = ImageBuffer(); }
    bool LoadModelBlobs(const BundleFileMap& common, const BundleFileMap& game,
                        const InferBackendConfig& config, std::string* error) override;

    bool yoloLoaded() const { return m_yoloLoaded; }
    bool ragLoaded() const { return m_ragLoaded; }
    bool hogLoaded() const { return m_hogLoaded; }
    bool ocrLoaded() const { return m_ocrLoaded; }

    /// Where a model file is looked for in the model folders.
    std::string resolveModelPath(const std::string& override, const std::string& defaultName,
                                 const std::string& role) const;

private:
    ImageBuffer requestSourceImage(const Json& request, ImageBuffer& scratch) const;
    /// The step's rectangle of the source image, or all of it when the rectangle is empty.
    ImageBuffer requestCrop(const Json& request, ImageBuffer& scratch) const;
    const char* deviceText() const;

    ModelBlobHolder m_yoloBlobs;
    ModelBlobHolder m_ragBlobs;
    ModelBlobHolder m_ocrDetBlobs;
    ModelBlobHolder m_ocrRecBlobs;
    YoloEngine m_detector;
    RagEngine m_heroGallery;
    HogSkillEngine m_skillMatcher;
    OcrEngine m_textEngine;
    ImageBuffer m_boundFrame;
    std::string m_gameModelDir;
    std::string m_commonModelsDir;
    std::string m_device = "auto";
    ModelFilePaths m_fileOverrides;
    ModelManifest m_gameManifest;
    ModelManifest m_commonManifest;
    bool m_yoloLoaded = false;
    bool m_ragLoaded = false;
    bool m_hogLoaded = false;
    bool m_ocrLoaded = false;
};

std::unique_ptr<IInferenceBackend> createLocalBackend();

/// The text cut to `limit` bytes, saying how long it was.
std::string truncateForLog(const std::string& text, std::size_t limit);

}
