#include "sightkit/backends/LocalInferBackend.h"

#include "sightkit/backends/DispatchPlan.h"
#include "sightkit/backends/OperationRecords.h"
#include "sightkit/engines/ImageDecoding.h"
#include "sightkit/engines/ModelFiles.h"
#include "sightkit/log/Log.h"
#include "sightkit/util/ErrorOutput.h"
#include "sightkit/util/Settings.h"
#include "sightkit/util/StageTimer.h"

#include <cstring>
#include <optional>

namespace grsdk {
namespace {

constexpr float kConfidence = 0.25F;
constexpr float kIou = 0.45F;
constexpr std::size_t kLongLogLimit = 16384;
constexpr std::size_t kTextLogLimit = 512;
constexpr std::size_t kWeightAlignment = 32;
constexpr char kWholeImageClass[] = "__FULL_IMAGE_OCR__";

bool modelIoLogging()
{
    return environmentText("GRSDK_MODEL_IO_LOG") == "1";
}

bool isAbsolute(const std::string& name)
{
    if (name.starts_with('/') || name.starts_with('\\'))
        return true;
    return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

std::string boxText(const CropRect& rect)
{
    char text[64];
    std::snprintf(text, sizeof text, "[%d,%d,%d,%d]", rect.x1, rect.y1, rect.x2, rect.y2);
    return text;
}

std::string orDash(const std::string& text)
{
    return text.empty() ? "-" : text;
}

const SecureBytes* findIn(const BundleFileMap& files, const std::string& name)
{
    const auto found = files.find(name);
    return found == files.end() ? nullptr : &found->second;
}

/// The part after the last of `separators`; the whole name without one.
std::string baseName(const std::string& name, const char* separators)
{
    const std::size_t cut = name.find_last_of(separators);
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

/// Game bundle first, then common; an exact name first, then a matching base name.
class BundleFiles {
public:
    BundleFiles(const BundleFileMap& common, const BundleFileMap& game)
        : m_common(common)
        , m_game(game)
    {
    }

    const SecureBytes* find(std::initializer_list<std::string> candidates) const
    {
        for (const std::string& name : candidates) {
            if (const auto* found = findBundleFile(name))
                return found;
        }
        return nullptr;
    }

private:
    const SecureBytes* findBundleFile(const std::string& name) const
    {
        if (name.empty())
            return nullptr;
        if (const auto* exact = findIn(m_game, name))
            return exact;
        if (const auto* exact = findIn(m_common, name))
            return exact;
        // A name asked for may be written either way; the archive's entries use "/" only.
        const std::string base = baseName(name, "/\\");
        for (const BundleFileMap* files : {&m_game, &m_common}) {
            for (const auto& [entry, bytes] : *files) {
                if (entry == base || baseName(entry, "/") == base)
                    return &bytes;
            }
        }
        return nullptr;
    }

    const BundleFileMap& m_common;
    const BundleFileMap& m_game;
};

bool fillBlobHolder(ModelBlobHolder& holder, const SecureBytes* param, const SecureBytes* weights)
{
    if (!param || !weights || param->empty() || weights->empty())
        return false;
    holder.paramText.assign(param->begin(), param->end());
    holder.paramText.push_back('\0');
    holder.weightStorage.assign(weights->size() + kWeightAlignment, 0);
    const auto address = reinterpret_cast<std::uintptr_t>(holder.weightStorage.data());
    const std::size_t skip = (kWeightAlignment - address % kWeightAlignment) % kWeightAlignment;
    std::uint8_t* aligned = holder.weightStorage.data() + skip;
    std::memcpy(aligned, weights->data(), weights->size());
    holder.weights = aligned;
    holder.weightLength = weights->size();
    return true;
}

ByteView viewOf(const SecureBytes* bytes)
{
    return bytes ? ByteView(*bytes) : ByteView();
}

const char* textOf(const SecureBytes* bytes)
{
    return bytes ? reinterpret_cast<const char*>(bytes->data()) : nullptr;
}

std::size_t sizeOf(const SecureBytes* bytes)
{
    return bytes ? bytes->size() : 0;
}

bool writeReply(const Json& result, std::string* reply)
{
    *reply = toJsonText(result);
    return true;
}

/// The text of a manifest entry's member, empty when absent; none when it is not a string, which
/// ends the reading of the manifest.
std::optional<std::string> manifestText(const Json& entry, const char* key)
{
    if (!entry.contains(key))
        return std::string();
    const Json& value = entry[key];
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}

}

std::string ModelManifest::lookup(const std::string& role) const
{
    const auto found = roles.find(role);
    return found == roles.end() ? std::string() : joinModelPath(dir, found->second);
}

std::string joinModelPath(const std::string& dir, const std::string& name)
{
    if (name.empty() || isAbsolute(name) || dir.empty())
        return name;
    return dir.ends_with('/') || dir.ends_with('\\') ? dir + name : dir + "/" + name;
}

ModelManifest readModelManifest(const std::string& dir)
{
    ModelManifest manifest;
    if (dir.empty())
        return manifest;
    const auto bytes = readWholeFile(joinModelPath(dir, "models_manifest.json"));
    if (!bytes || bytes->empty())
        return manifest;
    const Json document = parseJsonOrNull(asText(*bytes));
    const Json* list = &jsonMember(document, "models");
    if (!list->is_array())
        list = &jsonMember(document, "assets");
    if (!list->is_array())
        return manifest;
    manifest.dir = dir;
    manifest.found = true;
    for (const Json& entry : *list) {
        if (!entry.is_object())
            continue;
        const std::optional<std::string> file = manifestText(entry, "file");
        std::optional<std::string> role = file ? manifestText(entry, "role") : std::nullopt;
        // "id" names the role only where "role" does not, and is read only then.
        if (role && role->empty())
            role = manifestText(entry, "id");
        if (!role)
            return manifest;
        if (!file->empty() && !role->empty())
            manifest.roles[*role] = *file;
    }
    return manifest;
}

std::string LocalInferBackend::resolveModelPath(const std::string& override,
                                                const std::string& defaultName,
                                                const std::string& role) const
{
    const auto inFolders = [&](const std::string& name) {
        const std::string game = joinModelPath(m_gameModelDir, name);
        if (m_commonModelsDir.empty() || fileReadable(game))
            return game;
        const std::string common = joinModelPath(m_commonModelsDir, name);
        return fileReadable(common) ? common : game;
    };
    if (!override.empty())
        return inFolders(override);
    for (const ModelManifest* manifest : {&m_gameManifest, &m_commonManifest}) {
        if (const std::string path = manifest->lookup(role); !path.empty() && fileReadable(path))
            return path;
    }
    return inFolders(defaultName);
}

bool LocalInferBackend::Init(const InferBackendConfig& config, std::string*)
{
    m_gameModelDir = config.game_model_dir;
    m_commonModelsDir = config.common_models_dir;
    m_device = config.device;
    m_fileOverrides = config.model_files;
    const bool gpuAllowed = m_device != "cpu";
    if (m_gameModelDir.empty()) {
        GRSDK_LOG(Info, "local", "game_model_dir empty; waiting for LoadModelBlobs");
        return true;
    }
    m_gameManifest = readModelManifest(m_gameModelDir);
    m_commonManifest = readModelManifest(m_commonModelsDir);
    if (m_gameManifest.found)
        GRSDK_LOG(Info, "local", "game manifest: %s (%zu roles)",
                  joinModelPath(m_gameModelDir, "models_manifest.json").c_str(),
                  m_gameManifest.roles.size());
    if (m_commonManifest.found)
        GRSDK_LOG(Info, "local", "common manifest: %s (%zu roles)",
                  joinModelPath(m_commonModelsDir, "models_manifest.json").c_str(),
                  m_commonManifest.roles.size());
    const ModelFilePaths& f = m_fileOverrides;
    m_yoloLoaded =
        m_detector.LoadFiles(resolveModelPath(f.yolo_param, "yolo.ncnn.param", "yolo_param"),
                             resolveModelPath(f.yolo_bin, "yolo.ncnn.bin", "yolo_bin"),
                             resolveModelPath(f.classes, "classes.txt", "classes"), gpuAllowed);
    m_ragLoaded = m_heroGallery.LoadFiles(
        resolveModelPath(f.rag_param, "rag.ncnn.param", "rag_param"),
        resolveModelPath(f.rag_bin, "rag.ncnn.bin", "rag_bin"),
        resolveModelPath(f.hero_lib, "hero_lib.emb.npy", "hero_lib_emb"), gpuAllowed);
    m_hogLoaded = m_skillMatcher.LoadFiles(
        resolveModelPath(f.skill_hog, "skill_lib.labels.npy", "skill_lib_labels"));
    m_ocrLoaded = m_textEngine.LoadFiles(
        resolveModelPath(f.ocr_det_param, "ocr_det.ncnn.param", "ocr_det_param"),
        resolveModelPath(f.ocr_det_bin, "ocr_det.ncnn.bin", "ocr_det_bin"),
        resolveModelPath(f.ocr_rec_param, "ocr_rec.ncnn.param", "ocr_rec_param"),
        resolveModelPath(f.ocr_rec_bin, "ocr_rec.ncnn.bin", "ocr_rec_bin"),
        resolveModelPath(f.ocr_dict, "ocr_dict.txt", "ocr_dict"), gpuAllowed);
    const char* dir = m_gameModelDir.c_str();
    if (!m_yoloLoaded)
        GRSDK_LOG(Warning, "local", "YOLO engine not loaded (game_model_dir='%s')", dir);
    if (!m_ragLoaded)
        GRSDK_LOG(Warning, "local", "RAG engine not loaded (game_model_dir='%s')", dir);
    if (!m_hogLoaded)
        GRSDK_LOG(Warning, "local", "HOG skill engine not loaded (game_model_dir='%s')", dir);
    if (!m_ocrLoaded)
        GRSDK_LOG(Warning, "local", "OCR engine not loaded (game_model_dir='%s')", dir);
    GRSDK_LOG(Info, "local", "backend ready: dir='%s' device='%s' yolo=%d rag=%d hog=%d ocr=%d",
              dir, m_device.c_str(), m_yoloLoaded, m_ragLoaded, m_hogLoaded, m_ocrLoaded);
    return true;
}

bool LocalInferBackend::LoadModelBlobs(const BundleFileMap& common, const BundleFileMap& game,
                                       const InferBackendConfig& config, std::string*)
{
    if (!config.device.empty())
        m_device = config.device;
    if (!config.model_files.yolo_param.empty() || !config.model_files.ocr_dict.empty())
        m_fileOverrides = config.model_files;
    const bool gpuAllowed = m_device != "cpu";
    const ModelFilePaths& f = m_fileOverrides;
    const BundleFiles files(common, game);

    const auto* yoloParam = files.find({f.yolo_param, "models/yolo.ncnn.param", "yolo.ncnn.param"});
    const auto* yoloBin = files.find({f.yolo_bin, "models/yolo.ncnn.bin", "yolo.ncnn.bin"});
    const auto* classes = files.find({f.classes, "models/classes.txt", "classes.txt"});
    m_yoloLoaded = fillBlobHolder(m_yoloBlobs, yoloParam, yoloBin)
                   && m_detector.LoadBlobs(m_yoloBlobs.paramText.data(), m_yoloBlobs.weights,
                                           m_yoloBlobs.weightLength, textOf(classes),
                                           sizeOf(classes), gpuAllowed);

    const auto* ragParam = files.find({f.rag_param, "models/rag.ncnn.param", "rag.ncnn.param"});
    const auto* ragBin = files.find({f.rag_bin, "models/rag.ncnn.bin", "rag.ncnn.bin"});
    const auto* heroEmb = files.find({f.hero_lib, "models/hero_lib.emb.npy", "hero_lib.emb.npy"});
    const auto* heroLabels = files.find({"models/hero_lib.labels.npy", "hero_lib.labels.npy"});
    m_ragLoaded = fillBlobHolder(m_ragBlobs, ragParam, ragBin)
                  && m_heroGallery.LoadBlobs(m_ragBlobs.paramText.data(), m_ragBlobs.weights,
                                             m_ragBlobs.weightLength, viewOf(heroEmb),
                                             viewOf(heroLabels), gpuAllowed);

    const auto* skillFeats = files.find({"models/skill_lib.feats.npy", "skill_lib.feats.npy"});
    const auto* skillLabels =
        files.find({f.skill_hog, "models/skill_lib.labels.npy", "skill_lib.labels.npy"});
    m_hogLoaded = m_skillMatcher.LoadBlobs(viewOf(skillFeats), viewOf(skillLabels));

    const auto* detParam =
        files.find({f.ocr_det_param, "common_models/ocr_det.ncnn.param", "ocr_det.ncnn.param"});
    const auto* detBin =
        files.find({f.ocr_det_bin, "common_models/ocr_det.ncnn.bin", "ocr_det.ncnn.bin"});
    const auto* recParam =
        files.find({f.ocr_rec_param, "common_models/ocr_rec.ncnn.param", "ocr_rec.ncnn.param"});
    const auto* recBin =
        files.find({f.ocr_rec_bin, "common_models/ocr_rec.ncnn.bin", "ocr_rec.ncnn.bin"});
    const auto* dictionary = files.find({f.ocr_dict, "common_models/ocr_dict.txt", "ocr_dict.txt"});
    m_ocrLoaded =
        fillBlobHolder(m_ocrDetBlobs, detParam, detBin)
        && fillBlobHolder(m_ocrRecBlobs, recParam, recBin)
        && m_textEngine.LoadBlobs(m_ocrDetBlobs.paramText.data(), m_ocrDetBlobs.weights,
                                  m_ocrDetBlobs.weightLength, m_ocrRecBlobs.paramText.data(),
                                  m_ocrRecBlobs.weights, m_ocrRecBlobs.weightLength,
                                  textOf(dictionary), sizeOf(dictionary), gpuAllowed);

    if (!m_yoloLoaded)
        GRSDK_LOG(Warning, "local", "YOLO engine not loaded from bundle blobs");
    if (!m_ragLoaded)
        GRSDK_LOG(Warning, "local", "RAG engine not loaded from bundle blobs");
    if (!m_hogLoaded)
        GRSDK_LOG(Warning, "local", "HOG skill engine not loaded from bundle blobs");
    if (!m_ocrLoaded)
        GRSDK_LOG(Warning, "local", "OCR engine not loaded from bundle blobs");
    GRSDK_LOG(Info, "local", "LoadModelBlobs: yolo=%d rag=%d hog=%d ocr=%d", m_yoloLoaded,
              m_ragLoaded, m_hogLoaded, m_ocrLoaded);
    return true;
}

bool LocalInferBackend::BindBgraFrame(const std::uint8_t* bgra, int width, int height,
                                      std::size_t byteSize, std::string* error)
{
    if (!bgra || width <= 0 || height <= 0
        || byteSize
               != std::uint64_t{4} * static_cast<std::uint64_t>(width)
                      * static_cast<std::uint64_t>(height)) {
        m_boundFrame = ImageBuffer();
        return fail(error, "invalid packed BGRA frame (need width*height*4 bytes)");
    }
    m_boundFrame = ImageBuffer(bgra, width, height, 4, width * 4);
    GRSDK_LOG(Info, "local", "bound BGRA view %dx%d (%zu bytes, zero-copy)", width, height,
              byteSize);
    return true;
}

ImageBuffer LocalInferBackend::requestSourceImage(const Json& request, ImageBuffer& scratch) const
{
    if (m_boundFrame.isValid())
        return m_boundFrame;
    const ImageSourceFields source = readImageSource(request);
    scratch = decodeImageSource(source.path, source.base64);
    // A view of the scratch owner, so that crops stay views.
    return ImageBuffer(scratch.data, scratch.width, scratch.height, scratch.channels,
                       scratch.stride);
}

ImageBuffer LocalInferBackend::requestCrop(const Json& request, ImageBuffer& scratch) const
{
    const ImageBuffer source = requestSourceImage(request, scratch);
    if (!source.isValid())
        return {};
    const CropRect rect = readCropRect(request);
    if (rect.isEmpty())
        return cropImageBuffer(source, 0, 0, source.width, source.height);
    return cropImageBuffer(source, rect.x1, rect.y1, rect.x2, rect.y2);
}

const char* LocalInferBackend::deviceText() const
{
    return m_detector.gpu() ? "Vulkan GPU" : "CPU";
}

bool LocalInferBackend::Detect(const std::string& requestText, std::string* reply, std::string*)
{
    const Json request = parseJsonOrNull(requestText);
    const std::string taskId = readTaskId(request);
    StageTimer timer(&taskId, "local_yolo");
    ImageBuffer scratch;
    const ImageBuffer image = requestSourceImage(request, scratch);
    if (modelIoLogging()) {
        const ImageSourceFields source = readImageSource(request);
        const std::string src = m_boundFrame.isValid()   ? "bound_bgra"
                                : !source.path.empty()   ? source.path
                                : !source.base64.empty() ? "base64"
                                                         : "(empty)";
        GRSDK_LOG(Info, "model_io", "[IN] detect task_id=%s img=%dx%d src=%s", taskId.c_str(),
                  image.isValid() ? image.width : 0, image.isValid() ? image.height : 0,
                  src.c_str());
    }
    const std::vector<Detection> detections = m_yoloLoaded && image.isValid()
                                                  ? m_detector.Detect(image, kConfidence, kIou)
                                                  : std::vector<Detection>();
    timer.finish();
    GRSDK_LOG(Debug, "local", "task=%s yolo detections=%zu device=%s", taskId.c_str(),
              detections.size(), deviceText());
    writeReply(detectResult(detections, Name()), reply);
    if (modelIoLogging())
        GRSDK_LOG(Info, "model_io", "[OUT] detect task_id=%s n=%zu result=%s", taskId.c_str(),
                  detections.size(), truncateForLog(*reply, kLongLogLimit).c_str());
    return true;
}

bool LocalInferBackend::RecogText(const std::string& requestText, std::string* reply, std::string*)
{
    const Json request = parseJsonOrNull(requestText);
    const std::string taskId = readTaskId(request);
    const bool recOnly = jsonMember(taskParams(request), "ocr_mode") == "rec_only";
    StageTimer timer(&taskId, "local_ocr");
    ImageBuffer scratch;
    const CropRect rect = readCropRect(request);
    const ImageBuffer crop = requestCrop(request, scratch);
    const bool wholeImage = readClassName(request) == kWholeImageClass;
    if (modelIoLogging())
        GRSDK_LOG(Info, "model_io",
                  "[IN] ocr task_id=%s class=%s roi=%s bbox=%s crop=%dx%d mode=%s global=%d",
                  taskId.c_str(), orDash(readClassName(request)).c_str(),
                  orDash(readRoiName(request)).c_str(), boxText(rect).c_str(),
                  crop.isValid() ? crop.width : 0, crop.isValid() ? crop.height : 0,
                  recOnly ? "rec_only" : "det_rec", wholeImage);
    const OcrResult text =
        m_ocrLoaded ? m_textEngine.Recognize(crop, recOnly, wholeImage) : OcrResult();
    timer.finish();
    Json result = textResult(text, Name());
    offsetLineBoxes(result, rect.originAndSize());
    writeReply(result, reply);
    if (modelIoLogging())
        GRSDK_LOG(Info, "model_io", "[OUT] ocr task_id=%s text=%s lines=%s", taskId.c_str(),
                  truncateForLog(text.text, kTextLogLimit).c_str(),
                  truncateForLog(toJsonText(result["lines"]), kLongLogLimit).c_str());
    return true;
}

bool LocalInferBackend::RecogHero(const std::string& requestText, std::string* reply, std::string*)
{
    const Json request = parseJsonOrNull(requestText);
    const std::string taskId = readTaskId(request);
    StageTimer timer(&taskId, "local_rag_hero");
    ImageBuffer scratch;
    const CropRect rect = readCropRect(request);
    const ImageBuffer crop = requestCrop(request, scratch);
    if (modelIoLogging())
        GRSDK_LOG(Info, "model_io", "[IN] rag_hero task_id=%s class=%s roi=%s bbox=%s crop=%dx%d",
                  taskId.c_str(), orDash(readClassName(request)).c_str(),
                  orDash(readRoiName(request)).c_str(), boxText(rect).c_str(),
                  crop.isValid() ? crop.width : 0, crop.isValid() ? crop.height : 0);
    HeroMatch match;
    if (m_ragLoaded && crop.isValid()) {
        const int side = std::min(crop.width, crop.height);
        const int x0 = crop.height < crop.width ? (crop.width - side) / 2 : 0;
        const ImageBuffer square = cropImageBuffer(crop, x0, 0, x0 + side, side);
        match = m_heroGallery.RecogHero(square.isValid() ? square : crop);
    }
    timer.finish();
    writeReply(heroResult(match, Name()), reply);
    if (modelIoLogging())
        GRSDK_LOG(Info, "model_io", "[OUT] rag_hero task_id=%s name=%s score=%.4f", taskId.c_str(),
                  match.name.c_str(), match.score);
    return true;
}

bool LocalInferBackend::RecogSkill(const std::string& requestText, std::string* reply, std::string*)
{
    const Json request = parseJsonOrNull(requestText);
    const std::string taskId = readTaskId(request);
    StageTimer timer(&taskId, "local_hog_skill");
    ImageBuffer scratch;
    const CropRect rect = readCropRect(request);
    const ImageBuffer crop = requestCrop(request, scratch);
    if (modelIoLogging())
        GRSDK_LOG(Info, "model_io", "[IN] rag_skill task_id=%s class=%s roi=%s bbox=%s crop=%dx%d",
                  taskId.c_str(), orDash(readClassName(request)).c_str(),
                  orDash(readRoiName(request)).c_str(), boxText(rect).c_str(),
                  crop.isValid() ? crop.width : 0, crop.isValid() ? crop.height : 0);
    const SkillMatch match = m_hogLoaded ? m_skillMatcher.Match(crop) : SkillMatch();
    timer.finish();
    writeReply(skillResult(match, Name()), reply);
    if (modelIoLogging())
        GRSDK_LOG(Info, "model_io", "[OUT] rag_skill task_id=%s hero=%s skill=%s score=%.4f",
                  taskId.c_str(), match.hero.c_str(), match.skill.c_str(), match.score);
    return true;
}

bool LocalInferBackend::RunTasks(const std::string& plan, const std::string& context,
                                 std::string* reply, std::string*)
{
    const std::string taskId = readTaskId(parseJsonOrNull(context));
    const Json parsed = parseJsonOrNull(plan);
    const Json* steps = &jsonMember(parsed, "nodes");
    if (!steps->is_array())
        steps = &jsonMember(parsed, "tasks");
    int boxes = 0;
    int rag = 0;
    for (const Json& step : steps->is_array() ? *steps : Json::array()) {
        ++boxes;
        const std::string op = jsonGetString(step, "op", "recog_text");
        rag += op == "recog_hero" || op == "recog_skill";
    }
    StageTimer timer(&taskId, "local_run_tasks");
    *reply = taskdisp::DispatchPlan(*this, plan, context);
    const double run = timer.finish();
    GRSDK_LOG(Info, "local", "task=%s HUD done | run=%.3fms | boxes=%d rag=%d ocr=%d | device=%s",
              taskId.c_str(), run, boxes, rag, boxes - rag, deviceText());
    return true;
}

std::unique_ptr<IInferenceBackend> createLocalBackend()
{
    return std::make_unique<LocalInferBackend>();
}

std::string truncateForLog(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    return text.substr(0, limit) + "...(truncated,len=" + std::to_string(text.size()) + ")";
}

}
