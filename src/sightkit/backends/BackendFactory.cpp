#include "sightkit/backends/BackendFactory.h"

#include "sightkit/backends/LocalInferBackend.h"
#include "sightkit/backends/StubInferBackend.h"

namespace grsdk {

std::unique_ptr<IInferenceBackend> makeInferenceBackend(const std::string& side)
{
    if (side == "client" || side == "local")
        return makeLocalInferBackend();
    return std::make_unique<StubInferBackend>();
}

}
