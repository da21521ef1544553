#pragma once

#include "sightkit/backends/IInferenceBackend.h"
#include "sightkit/backends/tracing/TraceWriter.h"

#include <memory>

namespace grsdk {

/// Forwards every operation to the back-end it owns, and writes a trace line for each model
/// call. Adds no lock: its thread safety is that of the inner back-end.
class TracingBackend : public IInferenceBackend {
public:
    TracingBackend(std::unique_ptr<IInferenceBackend> inner, TraceWriter& writer);

    bool Init(const InferBackendConfig& config, std::string* error) override;
    bool Detect(const std::string& request, std::string* reply, std::string* error) override;
    bool RecogText(const std::string& request, std::string* reply, std::string* error) override;
    bool RecogTextBatch(const std::string& batch, std::string* reply, std::string* error) override;
    bool RecogHero(const std::string& request, std::string* reply, std::string* error) override;
    bool RecogSkill(const std::string& request, std::string* reply, std::string* error) override;
    bool RecogHeroBatch(const std::string& batch, std::string* reply, std::string* error) override;
    bool RecogSkillBatch(const std::string& batch, std::string* reply, std::string* error) override;
    /// One line for the whole plan: the inner back-end dispatches its steps to itself.
    bool RunTasks(const std::string& plan, const std::string& context, std::string* reply,
                  std::string* error) override;
    const char* Name() const override;
    void SetTransportBridge(IPyBridge* bridge) override;
    void SetDetectOcrTransport(DetectOcrTransport* transport) override;
    void SetFrameFd(int frameFd) override;
    void SetGameModelDir(const std::string& folder) override;
    bool BindBgraFrame(const std::uint8_t* bgra, int width, int height, std::size_t byteSize,
                       std::string* error) override;
    void UnbindBgraFrame() override;
    void Shutdown() override;
    bool LoadModelBlobs(const BundleFileMap& common, const BundleFileMap& game,
                        const InferBackendConfig& config, std::string* error) override;

    /// "client" for the local back-end, "server" for the remote one, else the inner name.
    const std::string& side() const { return m_side; }

private:
    using Operation = bool (IInferenceBackend::*)(const std::string&, std::string*, std::string*);
    bool traced(Operation operation, const char* model, const std::string& request,
                std::string* reply, std::string* error);

    std::unique_ptr<IInferenceBackend> m_inner;
    TraceWriter& m_writer;
    std::string m_side;
};

/// The back-end, wrapped when the trace file is open.
std::unique_ptr<IInferenceBackend> wrapWithTracing(std::unique_ptr<IInferenceBackend> backend);

}
