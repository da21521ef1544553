#pragma once

#include "sightkit/py/EmbeddedPyBridge.h"

namespace grsdk {

/// The server side's bridge: the same interpreter, but adapter code never sees a frame.
class WorkerPoolPyBridge final : public EmbeddedPyBridge {
public:
    bool BindBgraFrame(const std::uint8_t*, int, int) override { return false; }
};

}
