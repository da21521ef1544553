#include "sightkit/api/GrsdkError.h"

#include "sightkit/util/JsonText.h"

#include <new>

namespace grsdk {

GrsdkError::GrsdkError(GrsdkStatus status, std::string stage, const std::string& message)
    : std::runtime_error(message)
    , m_status(status)
    , m_stage(std::move(stage))
{
}

GrsdkError GrsdkError::current(const std::string& stage)
{
    try {
        throw;
    } catch (const GrsdkError& error) {
        return error;
    } catch (const std::bad_alloc&) {
        return {GRSDK_UNAVAILABLE, stage, "out of memory"};
    } catch (const std::exception& error) {
        return {GRSDK_STAGE_FAILED, stage, error.what()};
    } catch (...) {
        return {GRSDK_STAGE_FAILED, stage, "unknown exception"};
    }
}

std::string makeErrorJson(const GrsdkError& error)
{
    const Json details{{"code", error.status()}, {"msg", error.what()}, {"stage", error.stage()}};
    return toJsonText({{"error", details}, {"ok", false}});
}

}
