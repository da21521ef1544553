#include "sightkit/backends/tracing/TracingBackend.h"

#include <chrono>
#include <string_view>

namespace grsdk {
namespace {

std::string sideOf(std::string_view name)
{
    if (name == "local")
        return "client";
    if (name == "rpc")
        return "server";
    return std::string(name);
}

/// One traced call. Written when it finishes, or, should the inner call throw, on the way out.
class TraceCall {
public:
    TraceCall(TraceWriter& writer, const std::string& side, const char* model,
              const std::string& request)
        : m_writer(writer)
        , m_side(side)
        , m_model(model)
        , m_request(request)
        , m_image(traceImageLabel())
    {
    }

    ~TraceCall()
    {
        if (!m_finished)
            finish(false, {}, "(no finish call)");
    }

    TraceCall(const TraceCall&) = delete;
    TraceCall& operator=(const TraceCall&) = delete;

    void finish(bool ok, const std::string& reply, const std::string& error)
    {
        m_finished = true;
        if (!m_writer.enabled())
            return;
        const auto elapsed = std::chrono::steady_clock::now() - m_start;
        const double ms = std::chrono::duration<double, std::nano>(elapsed).count() / 1e6;
        m_writer.write(m_side, m_image, "model", m_model, ok, ms, m_request, reply, error);
    }

private:
    TraceWriter& m_writer;
    const std::string& m_side;
    const char* m_model;
    std::string m_request;
    std::string m_image;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    bool m_finished = false;
};

}

TracingBackend::TracingBackend(std::unique_ptr<IInferenceBackend> inner, TraceWriter& writer)
    : m_inner(std::move(inner))
    , m_writer(writer)
    , m_side(sideOf(m_inner->Name()))
{
}

bool TracingBackend::traced(Operation operation, const char* model, const std::string& request,
                            std::string* reply, std::string* error)
{
    TraceCall call(m_writer, m_side, model, request);
    const bool ok = ((*m_inner).*operation)(request, reply, error);
    call.finish(ok, reply ? *reply : std::string(), !ok && error ? *error : std::string());
    return ok;
}

bool TracingBackend::Init(const InferBackendConfig& config, std::string* error)
{
    return m_inner->Init(config, error);
}

bool TracingBackend::Detect(const std::string& request, std::string* reply, std::string* error)
{
    return traced(&IInferenceBackend::Detect, "detect", request, reply, error);
}

bool TracingBackend::RecogText(const std::string& request, std::string* reply, std::string* error)
{
    return traced(&IInferenceBackend::RecogText, "ocr", request, reply, error);
}

bool TracingBackend::RecogTextBatch(const std::string& batch, std::string* reply,
                                    std::string* error)
{
    return traced(&IInferenceBackend::RecogTextBatch, "ocr_batch", batch, reply, error);
}

bool TracingBackend::RecogHero(const std::string& request, std::string* reply, std::string* error)
{
    return traced(&IInferenceBackend::RecogHero, "hero", request, reply, error);
}

bool TracingBackend::RecogSkill(const std::string& request, std::string* reply, std::string* error)
{
    return traced(&IInferenceBackend::RecogSkill, "skill", request, reply, error);
}

bool TracingBackend::RecogHeroBatch(const std::string& batch, std::string* reply,
                                    std::string* error)
{
    return traced(&IInferenceBackend::RecogHeroBatch, "hero_batch", batch, reply, error);
}

bool TracingBackend::RecogSkillBatch(const std::string& batch, std::string* reply,
                                     std::string* error)
{
    return traced(&IInferenceBackend::RecogSkillBatch, "skill_batch", batch, reply, error);
}

bool TracingBackend::RunTasks(const std::string& plan, const std::string& context,
                              std::string* reply, std::string* error)
{
    TraceCall call(m_writer, m_side, "tasks", plan);
    const bool ok = m_inner->RunTasks(plan, context, reply, error);
    call.finish(ok, reply ? *reply : std::string(), !ok && error ? *error : std::string());
    return ok;
}

const char* TracingBackend::Name() const
{
    return m_inner->Name();
}

void TracingBackend::SetTransportBridge(IPyBridge* bridge)
{
    m_inner->SetTransportBridge(bridge);
}

void TracingBackend::SetDetectOcrTransport(DetectOcrTransport* transport)
{
    m_inner->SetDetectOcrTransport(transport);
}

void TracingBackend::SetFrameFd(int frameFd)
{
    m_inner->SetFrameFd(frameFd);
}

void TracingBackend::SetGameModelDir(const std::string& folder)
{
    m_inner->SetGameModelDir(folder);
}

bool TracingBackend::BindBgraFrame(const std::uint8_t* bgra, int width, int height,
                                   std::size_t byteSize, std::string* error)
{
    return m_inner->BindBgraFrame(bgra, width, height, byteSize, error);
}

void TracingBackend::UnbindBgraFrame()
{
    m_inner->UnbindBgraFrame();
}

void TracingBackend::Shutdown()
{
    m_inner->Shutdown();
}

bool TracingBackend::LoadModelBlobs(const BundleFileMap& common, const BundleFileMap& game,
                                    const InferBackendConfig& config, std::string* error)
{
    return m_inner->LoadModelBlobs(common, game, config, error);
}

std::unique_ptr<IInferenceBackend> wrapWithTracing(std::unique_ptr<IInferenceBackend> backend)
{
    TraceWriter& writer = traceWriter();
    writer.open();
    if (!writer.enabled())
        return backend;
    return std::make_unique<TracingBackend>(std::move(backend), writer);
}

}
