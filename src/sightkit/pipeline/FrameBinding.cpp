#include "sightkit/pipeline/FrameBinding.h"

#include "sightkit/api/GrsdkError.h"
#include "sightkit/log/Log.h"
#include "sightkit/util/Settings.h"

namespace grsdk {

FrameBinding::FrameBinding(IInferenceBackend& backend, IPyBridge& bridge)
    : m_backend(backend)
    , m_bridge(bridge)
{
}

FrameBinding::~FrameBinding()
{
    if (m_boundToBackend)
        m_backend.UnbindBgraFrame();
    if (m_boundToBridge)
        m_bridge.BindBgraFrame(nullptr, 0, 0);
}

void FrameBinding::bind(ByteView bgra, ImageSize size, const std::string& taskId)
{
    const char* task = taskId.c_str();
    const auto [width, height] = size;
    std::string error;
    m_boundToBackend = m_backend.BindBgraFrame(bgra.data(), width, height, bgra.size(), &error);
    if (!m_boundToBackend) {
        GRSDK_LOG(Error, "sdk", "task=%s bind bgra %dx%d failed: %s", task, width, height,
                  error.c_str());
        throw GrsdkError(GRSDK_BAD_ARGUMENT, "image",
                         firstNonEmpty({error, "bind bgra frame failed"}));
    }

    m_boundToBridge = m_bridge.BindBgraFrame(bgra.data(), width, height);
    if (m_boundToBridge) {
        GRSDK_LOG(Info, "sdk", "task=%s BGRA bound to python bridge %dx%d", task, width, height);
    } else {
        GRSDK_LOG(Debug, "sdk",
                  "task=%s bridge exposes no BGRA frame (worker_pool/stub): python side gets no "
                  "image",
                  task);
    }
    GRSDK_LOG(Debug, "sdk", "task=%s bound BGRA %dx%d (%zu bytes) on %s", task, width, height,
              bgra.size(), m_backend.Name());
}

}
