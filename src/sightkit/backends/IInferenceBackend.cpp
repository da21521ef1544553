#include "sightkit/backends/IInferenceBackend.h"

#include "sightkit/backends/DispatchPlan.h"
#include "sightkit/util/ErrorOutput.h"

namespace grsdk {
namespace {

bool unsupported(const std::string& operation, std::string* error)
{
    return fail(error, operation + " not supported by this backend");
}

}

bool IInferenceBackend::RecogTextBatch(const std::string&, std::string*, std::string* error)
{
    return unsupported("RecogTextBatch", error);
}

bool IInferenceBackend::RecogHeroBatch(const std::string&, std::string*, std::string* error)
{
    return unsupported("RecogHeroBatch", error);
}

bool IInferenceBackend::RecogSkillBatch(const std::string&, std::string*, std::string* error)
{
    return unsupported("RecogSkillBatch", error);
}

bool IInferenceBackend::RunTasks(const std::string& plan, const std::string& context,
                                 std::string* reply, std::string*)
{
    *reply = taskdisp::DispatchPlan(*this, plan, context);
    return true;
}

bool IInferenceBackend::BindBgraFrame(const std::uint8_t*, int, int, std::size_t,
                                      std::string* error)
{
    return unsupported("BindBgraFrame", error);
}

bool IInferenceBackend::LoadModelBlobs(const BundleFileMap&, const BundleFileMap&,
                                       const InferBackendConfig&, std::string* error)
{
    return unsupported("LoadModelBlobs", error);
}

}
