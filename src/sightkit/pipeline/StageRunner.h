#pragma once

#include "sightkit/backends/IInferenceBackend.h"
#include "sightkit/py/IPyBridge.h"
#include "sightkit/util/JsonText.h"
#include "sightkit/util/StageTimer.h"

#include <functional>
#include <string>

namespace grsdk {

/// What the stages are told about one recognition.
struct StageContext {
    std::string taskId;
    /// The augmented request, for route and for the back-end.
    std::string stageInput;
    /// Members set on the text that passes from each stage to the next: game, version, image size.
    Json identity;
    /// Members that build_output gets besides: where to find the image.
    Json imageSource;
};

/// Takes one frame through the stages, in which the adapter and the back-end alternate.
class StageRunner {
public:
    StageRunner(IPyBridge& bridge, IInferenceBackend& backend, const StageContext& context,
                StageTimings& timings);

    /// The output of build_output. Throws GrsdkError at the first stage that fails.
    std::string run();

private:
    using Work = std::function<bool(std::string* result, std::string* error)>;

    std::string findDetections(const std::string& routed);
    std::string followUp(const std::string& firstResults, const std::string& firstAssembly);
    std::string buildOutput(const std::string& assembly);

    std::string adapterStage(PyEntryId entry, const std::string& input);
    std::string backendStage(const char* stage, const Work& work);
    Work entryCall(PyEntryId entry, const std::string& input) const;
    std::string resultOf(const Work& work, const std::string& stage, const std::string& logName);

    std::string identified(const std::string& text) const;
    std::string identifiedWithTask(const std::string& text) const;
    const char* task() const { return m_context.taskId.c_str(); }

    IPyBridge& m_bridge;
    IInferenceBackend& m_backend;
    const StageContext& m_context;
    StageTimings& m_timings;
};

}
