#pragma once

#include "sightkit/backends/InferBackendConfig.h"
#include "sightkit/py/IPyBridge.h"
#include "sightkit/util/JsonText.h"

#include <string>
#include <string_view>

namespace grsdk {

/// Everything a runtime is made from.
struct GrsdkConfig {
    std::string side;
    std::string py_mode;
    PyBridgeConfig bridge;
    InferBackendConfig backend;
};

/// Reads the configuration text, falling back to the remote-procedure file it names, to the
/// environment and to the defaults. Nothing in it can fail.
GrsdkConfig readGrsdkConfig(std::string_view configJson);

/// The side, the Python mode and the bridge's settings; the back-end's keep their defaults.
GrsdkConfig readBridgeSettings(const Json& config);

/// The back-end's settings, for which the remote-procedure file is read.
InferBackendConfig readBackendConfig(const Json& config);

/// The file's defaults overlaid by the active profile; null when there is no usable file.
Json loadRpcConfigFile(const std::string& path);

/// The remote settings as the JSON object that requests of the server side start from.
std::string rpcDefaultsOf(const InferBackendConfig& config);

}
