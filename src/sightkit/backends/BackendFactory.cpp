#include "sightkit/backends/BackendFactory.h"

#include "sightkit/backends/StubInferBackend.h"

namespace grsdk {

std::unique_ptr<IInferenceBackend> makeInferenceBackend(const std::string& /*side*/)
{
    return std::make_unique<StubInferBackend>();
}

}
