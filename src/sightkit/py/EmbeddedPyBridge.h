#pragma once

#include "sightkit/py/IPyBridge.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace grsdk {

class AdapterCode;

/// Runs the adapter in the process's embedded interpreter. Its mutex is always taken before the
/// interpreter lock.
class EmbeddedPyBridge : public IPyBridge {
public:
    EmbeddedPyBridge();
    ~EmbeddedPyBridge() override;

    bool Init(const PyBridgeConfig& config, std::string* error) override;
    bool LoadVersion(const std::string& versionKey, const std::string& dir,
                     std::string* error) override;
    bool UnloadVersion(const std::string& versionKey, std::string* error) override;
    bool LoadMemBundle(const BundleFileMap& common, const BundleFileMap& game,
                       const std::string& versionKey, std::string* error) override;
    bool CallEntry(PyEntryId entry, const std::string& argsJson, int frameFd, std::string* result,
                   std::string* error) override;
    bool BindBgraFrame(const std::uint8_t* data, int width, int height) override;
    void Shutdown() final;

private:
    /// Runs `operation` on the code with both locks held.
    template <typename Operation>
    bool withCode(std::string* error, Operation operation);

    std::mutex m_mutex;
    std::atomic<bool> m_initialized = false;
    std::unique_ptr<AdapterCode> m_code;
};

}
