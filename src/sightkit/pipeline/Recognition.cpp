#include "sightkit/pipeline/Recognition.h"

#include "sightkit/api/GrsdkError.h"
#include "sightkit/backends/factory/BackendFactory.h"
#include "sightkit/bundle/BundleManifest.h"
#include "sightkit/log/Log.h"
#include "sightkit/pipeline/FrameBinding.h"
#include "sightkit/pipeline/StageRunner.h"
#include "sightkit/pipeline/StageTexts.h"
#include "sightkit/pipeline/TaskId.h"

namespace grsdk {
namespace {

/// One call of a recognize export: prepares what the stages need, and reports how they ended.
class Recognition {
public:
    Recognition(GrsdkRuntime& runtime, const std::string& requestJson)
        : m_runtime(runtime)
        , m_requestJson(requestJson)
        , m_request(parseJsonOrNull(requestJson))
        , m_side(jsonGetString(m_request, "side", runtime.side))
    {
    }

    GrsdkResult run(ByteView bgra, ImageSize size)
    {
        const Stopwatch clock;
        const char* task = m_taskId.c_str();
        GRSDK_LOG(Debug, "sdk", "recognize begin: task=%s side=%s", task, m_side.c_str());
        GRSDK_LOG(Info, "sdk", "task=%s request_json=%s", task,
                  redactImagesForLog(m_requestJson).c_str());
        try {
            const std::string output = runStages(bgra, size);
            GRSDK_LOG(Info, "perf", "task=%s DONE side=%s total=%.3fms (%zu stages)", task,
                      m_side.c_str(), m_timings.total_ms, m_timings.entries.size());
            return {GRSDK_OK, attachUsage(output, m_taskId, m_timings)};
        } catch (...) {
            const GrsdkError error = GrsdkError::current("recognize");
            GRSDK_LOG(Warning, "perf", "task=%s FAILED at stage=%s total=%.3fms", task,
                      error.stage().c_str(), clock.elapsedMs());
            return {error.status(), attachUsage(makeErrorJson(error), m_taskId, m_timings)};
        }
    }

private:
    std::string runStages(ByteView bgra, ImageSize size)
    {
        const Json identity = readIdentity(size);
        const auto temporary = backendOfOtherSide();
        IInferenceBackend& backend = temporary ? *temporary : *m_runtime.backend;
        backend.SetFrameFd(kNoFrameFd);
        backend.SetGameModelDir(jsonGetString(m_request, "game_model_dir"));

        FrameBinding frame(backend, *m_runtime.bridge);
        if (!bgra.empty())
            frame.bind(bgra, size, m_taskId);
        const StageContext context = makeContext(identity, frame.reachesPython());
        return StageRunner(*m_runtime.bridge, backend, context, m_timings).run();
    }

    Json readIdentity(ImageSize size) const
    {
        BundleManifest game{jsonGetString(m_request, "game_id"),
                            jsonGetString(m_request, "version")};
        if (game.version.empty() && !m_runtime.pycode_debug) {
            throw GrsdkError(GRSDK_BAD_ARGUMENT, "version",
                             "version not provided (real mode requires request.version)");
        }
        if (game.version.empty())
            game.version = kDebugVersion;

        Json identity{{"_version", game.versionKey()}};
        setUnlessEmpty(identity, "game_id", game.gameId);
        if (size.isKnown()) {
            identity["image_width"] = std::to_string(size.width);
            identity["image_height"] = std::to_string(size.height);
        }
        return identity;
    }

    std::unique_ptr<IInferenceBackend> backendOfOtherSide() const
    {
        if (m_side == m_runtime.side)
            return nullptr;
        auto backend = makeInferenceBackend(m_side);
        backend->Init(InferBackendConfig{}, nullptr);
        backend->SetTransportBridge(m_runtime.bridge.get());
        return backend;
    }

    StageContext makeContext(const Json& identity, bool frameReachesPython) const
    {
        Json added = identity;
        added.erase("game_id"); // The request's own stays as the host wrote it.
        added["_side"] = m_side;
        added["_task_id"] = m_taskId;
        if (m_side == "server")
            added["passthrough_data"] = passthroughWithTargets(m_request, m_runtime.rpc_defaults);

        Json imageSource = Json::object();
        for (const char* key : {"image_base64", "image_url"})
            setUnlessEmpty(imageSource, key, jsonGetString(m_request, key));
        if (frameReachesPython)
            added["_frame_bgra"] = imageSource["_frame_bgra"] = m_taskId;
        return {m_taskId, jsonTextSetMembers(m_requestJson, added), identity, imageSource};
    }

    GrsdkRuntime& m_runtime;
    const std::string& m_requestJson;
    const Json m_request;
    const std::string m_side;
    const std::string m_taskId = makeTaskId();
    StageTimings m_timings;
};

}

ImageSize requestImageSize(const std::string& requestJson)
{
    const Json request = parseJsonOrNull(requestJson);
    ImageSize size = sniffBase64ImageSize(jsonGetString(request, "image_base64"));
    if (!size.isKnown())
        size = sniffImageFileSize(jsonGetString(request, "image_path"));
    GRSDK_LOG(Debug, "sdk", "image header parsed: %dx%d", size.width, size.height);
    return size;
}

GrsdkResult runRecognitionPipeline(GrsdkRuntime& runtime, const std::string& requestJson,
                                   ByteView bgra, ImageSize size)
{
    return Recognition(runtime, requestJson).run(bgra, size);
}

}
