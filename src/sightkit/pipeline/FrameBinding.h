#pragma once

#include "sightkit/backends/IInferenceBackend.h"
#include "sightkit/pipeline/ImageSize.h"
#include "sightkit/py/IPyBridge.h"

#include <string>

namespace grsdk {

/// Lends the host's frame to the back-end and to Python, and takes it back however the call ends.
class FrameBinding {
public:
    FrameBinding(IInferenceBackend& backend, IPyBridge& bridge);
    ~FrameBinding();
    FrameBinding(const FrameBinding&) = delete;
    FrameBinding& operator=(const FrameBinding&) = delete;

    /// Throws GrsdkError when the back-end refuses the frame.
    void bind(ByteView bgra, ImageSize size, const std::string& taskId);

    bool reachesPython() const { return m_boundToBridge; }

private:
    IInferenceBackend& m_backend;
    IPyBridge& m_bridge;
    bool m_boundToBackend = false;
    bool m_boundToBridge = false;
};

}
