#pragma once

#include "sightkit/backends/IInferenceBackend.h"
#include "sightkit/py/IPyBridge.h"

#include <memory>
#include <string>
#include <string_view>

/// What stands behind a handle of the C interface. It always has a bridge and a back-end; its
/// operations throw `grsdk::GrsdkError`.
struct GrsdkRuntime {
    /// Fails only when the bridge cannot start: a back-end that cannot may still get models later.
    explicit GrsdkRuntime(std::string_view configJson);
    ~GrsdkRuntime();

    /// Installs the code and the models of a bundle pair. Keys and plaintext are wiped afterwards.
    void loadEncryptedBundle(const std::string& commonPath, const std::string& gamePath,
                             std::string_view keyHex);
    void loadPycode(const std::string& versionKey, const std::string& dir);
    void unloadPycode(const std::string& versionKey);
    std::string listGames();
    std::string reload();
    void setDetectOcrTransport(DetectOcrTransport* transport);

    std::unique_ptr<grsdk::IPyBridge> bridge;
    std::unique_ptr<grsdk::IInferenceBackend> backend;
    std::string py_mode;
    std::string side;
    /// Serves a request without a version as the debug version.
    bool pycode_debug = true;
    std::string rpc_defaults;
};
