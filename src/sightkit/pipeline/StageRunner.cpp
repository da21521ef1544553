#include "sightkit/pipeline/StageRunner.h"

#include "sightkit/api/GrsdkError.h"
#include "sightkit/log/Log.h"
#include "sightkit/pipeline/StageTexts.h"

namespace grsdk {

StageRunner::StageRunner(IPyBridge& bridge, IInferenceBackend& backend, const StageContext& context,
                         StageTimings& timings)
    : m_bridge(bridge)
    , m_backend(backend)
    , m_context(context)
    , m_timings(timings)
{
}

std::string StageRunner::run()
{
    const std::string routed = adapterStage(PyEntryId::Route, m_context.stageInput);
    const std::string detections = identifiedWithTask(findDetections(routed));
    const std::string crops = adapterStage(PyEntryId::PlanCrops, detections);
    const std::string plan = adapterStage(PyEntryId::DecideRecogTasks, identified(crops));
    const std::string results =
        identifiedWithTask(backendStage("run_tasks", [&](std::string* reply, std::string* error) {
            return m_backend.RunTasks(plan, m_context.stageInput, reply, error);
        }));
    const std::string assembly = adapterStage(PyEntryId::Assemble, results);
    return buildOutput(followUp(results, assembly));
}

std::string StageRunner::findDetections(const std::string& routed)
{
    if (!jsonArrayMissingOrEmpty(routed, "detections")) {
        GRSDK_LOG(Debug, "sdk", "task=%s reuse client detections, skip yolo", task());
        return routed;
    }
    return backendStage("yolo", [this](std::string* reply, std::string* error) {
        return m_backend.Detect(m_context.stageInput, reply, error);
    });
}

std::string StageRunner::followUp(const std::string& firstResults, const std::string& firstAssembly)
{
    const std::string plan = followupPlanFrom(firstAssembly);
    if (plan.empty())
        return firstAssembly;

    GRSDK_LOG(Debug, "sdk", "task=%s followup round %d triggered", task(), 1);
    const StageTimer timer(&m_context.taskId, "followup", &m_timings);
    std::string results;
    std::string error;
    bool ran = false;
    try {
        ran = m_backend.RunTasks(plan, m_context.stageInput, &results, &error);
    } catch (...) {
        // The plan's dispatcher passes a back-end's exception on; the first pass still stands.
        error = GrsdkError::current("followup").what();
    }
    if (!ran) {
        GRSDK_LOG(Warning, "sdk", "task=%s followup run_tasks failed (keep first pass): %s", task(),
                  error.c_str());
        return firstAssembly;
    }
    const std::string merged = identified(mergeRecogResults(firstResults, results));
    const std::string stage = "assemble(followup)";
    return resultOf(entryCall(PyEntryId::Assemble, merged), stage, stage);
}

std::string StageRunner::buildOutput(const std::string& assembly)
{
    Json members = m_context.identity;
    members.update(m_context.imageSource);
    if (members.contains("_frame_bgra"))
        GRSDK_LOG(Info, "sdk", "task=%s build_output gets _frame_bgra marker", task());
    const std::string output =
        adapterStage(PyEntryId::BuildOutput, jsonTextSetMembers(assembly, members));
    return takeAdapterTimings(output, m_timings);
}

std::string StageRunner::adapterStage(PyEntryId entry, const std::string& input)
{
    const char* stage = pyEntryName(entry);
    const StageTimer timer(&m_context.taskId, stage, &m_timings);
    return resultOf(entryCall(entry, input), stage, stage);
}

std::string StageRunner::backendStage(const char* stage, const Work& work)
{
    const StageTimer timer(&m_context.taskId, stage, &m_timings);
    const std::string name = m_backend.Name();
    return resultOf(work, stage + (':' + name), stage + ('(' + name + ')'));
}

StageRunner::Work StageRunner::entryCall(PyEntryId entry, const std::string& input) const
{
    return [this, entry, &input](std::string* result, std::string* error) {
        return m_bridge.CallEntry(entry, input, kNoFrameFd, result, error);
    };
}

std::string StageRunner::resultOf(const Work& work, const std::string& stage,
                                  const std::string& logName)
{
    try {
        std::string result;
        if (std::string error; !work(&result, &error))
            throw GrsdkError(GRSDK_STAGE_FAILED, stage, error);
        return result;
    } catch (...) {
        const GrsdkError failure = GrsdkError::current(stage);
        GRSDK_LOG(Error, "sdk", "task=%s %s failed: %s", task(), logName.c_str(), failure.what());
        throw failure;
    }
}

std::string StageRunner::identified(const std::string& text) const
{
    return jsonTextSetMembers(text, m_context.identity);
}

std::string StageRunner::identifiedWithTask(const std::string& text) const
{
    Json members = m_context.identity;
    members["_task_id"] = m_context.taskId;
    return jsonTextSetMembers(text, members);
}

}
