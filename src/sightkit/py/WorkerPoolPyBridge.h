#pragma once

#include "sightkit/py/EmbeddedPyBridge.h"

#include <atomic>

namespace grsdk {

/// The server side's bridge: the same interpreter, but adapter code never sees a frame. Until its
/// first `Init` the operations on adapter code fail without a message; every `Init` starts afresh.
class WorkerPoolPyBridge final : public EmbeddedPyBridge {
public:
    bool Init(const PyBridgeConfig& config, std::string* error) override;
    bool LoadVersion(const std::string& versionKey, const std::string& dir,
                     std::string* error) override;
    bool UnloadVersion(const std::string& versionKey, std::string* error) override;
    bool LoadMemBundle(const BundleFileMap& common, const BundleFileMap& game,
                       const std::string& versionKey, std::string* error) override;
    bool CallEntry(PyEntryId entry, const std::string& argsJson, int frameFd, std::string* result,
                   std::string* error) override;
    bool BindBgraFrame(const std::uint8_t*, int, int) override { return false; }

private:
    std::atomic<bool> m_initCalled = false;
};

}
