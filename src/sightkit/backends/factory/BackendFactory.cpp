/*
 * Picks a back-end by the name of its side and hands it to the tracing wrapper, so that callers
 * hold one interface whichever was chosen. Names match exactly, case included: "Local" gets the
 * stub.
 */
#include "sightkit/backends/factory/BackendFactory.h"

#include "sightkit/backends/LocalInferBackend.h"
#include "sightkit/backends/StubInferBackend.h"
#include "sightkit/backends/rpc/RpcInferBackend.h"
#include "sightkit/backends/tracing/TracingBackend.h"

namespace grsdk {
namespace {

std::unique_ptr<IInferenceBackend> makeBareBackend(const std::string& side)
{
    if (side == "client" || side == "local")
        return createLocalBackend();
    if (side == "server" || side == "rpc")
        return createRpcBackend();
    return std::make_unique<StubInferBackend>();
}

}

std::unique_ptr<IInferenceBackend> makeInferenceBackend(const std::string& side)
{
    return wrapWithTracing(makeBareBackend(side));
}

}
