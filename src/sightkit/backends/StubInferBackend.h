#pragma once

#include "sightkit/backends/IInferenceBackend.h"

namespace grsdk {

/// Finds nothing, so that the pipeline and the adapter can run without any model.
class StubInferBackend : public IInferenceBackend {
public:
    bool Init(const InferBackendConfig& config, std::string* error) override;
    bool Detect(const std::string& request, std::string* reply, std::string* error) override;
    bool RecogText(const std::string& request, std::string* reply, std::string* error) override;
    bool RecogHero(const std::string& request, std::string* reply, std::string* error) override;
    bool RecogSkill(const std::string& request, std::string* reply, std::string* error) override;
    const char* Name() const override { return "stub"; }
};

}
