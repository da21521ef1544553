#pragma once

#include "sightkit/sightkit.h"

#include <stdexcept>
#include <string>

namespace grsdk {

/// Why an export failed. Thrown inside the library, and turned into a status and a text at its
/// edge.
class GrsdkError : public std::runtime_error {
public:
    GrsdkError(GrsdkStatus status, std::string stage, const std::string& message);

    /// The exception being handled: itself when it is a GrsdkError, else a failure of `stage`.
    static GrsdkError current(const std::string& stage);

    GrsdkStatus status() const { return m_status; }
    const std::string& stage() const { return m_stage; }

private:
    GrsdkStatus m_status;
    std::string m_stage;
};

/// {"error":{"code":…,"msg":…,"stage":…},"ok":false}
std::string makeErrorJson(const GrsdkError& error);

}
