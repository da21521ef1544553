#include "sightkit/api/GrsdkRuntime.h"

#include "sightkit/api/GrsdkConfig.h"
#include "sightkit/api/GrsdkError.h"
#include "sightkit/backends/factory/BackendFactory.h"
#include "sightkit/bundle/BundlePair.h"
#include "sightkit/bundle/GrsdContainer.h"
#include "sightkit/log/Log.h"

using namespace grsdk;

namespace {

std::string askAdapter(IPyBridge& bridge, PyEntryId entry, const char* stage)
{
    std::string answer;
    if (std::string error; !bridge.CallEntry(entry, "{}", kNoFrameFd, &answer, &error))
        throw GrsdkError(GRSDK_STAGE_FAILED, stage, error);
    return answer;
}

[[noreturn]] void failBundleLoad(GrsdkStatus status, const std::string& message)
{
    throw GrsdkError(status, "load_encrypted_bundle", message);
}

BundlePair openBundles(const std::string& commonPath, const std::string& gamePath,
                       std::string_view keyHex)
{
    std::string error;
    SecureBytes key;
    if (!parseAesKeyHex(keyHex, &key, &error))
        failBundleLoad(GRSDK_BAD_ARGUMENT, error);
    GRSDK_LOG(Info, "sdk", "load_encrypted_bundle common='%s' game='%s'", commonPath.c_str(),
              gamePath.c_str());
    BundlePair bundles;
    if (!openBundlePair(commonPath, gamePath, key, &bundles, &error))
        failBundleLoad(GRSDK_STAGE_FAILED, error);
    return bundles;
}

}

GrsdkRuntime::GrsdkRuntime(std::string_view configJson)
{
    const Json json = parseJsonOrNull(configJson);
    const GrsdkConfig config = readBridgeSettings(json);
    side = config.side;
    py_mode = config.py_mode;
    pycode_debug = config.bridge.pycode_debug;

    std::string error;
    bridge = makePyBridge(py_mode);
    if (!bridge->Init(config.bridge, &error)) {
        GRSDK_LOG(Error, "sdk", "py_bridge init failed: %s", error.c_str());
        throw GrsdkError(GRSDK_NOT_READY, "py_bridge", error);
    }
    // Only a runtime whose Python started reads the remote settings, and their file.
    backend = makeInferenceBackend(side);
    const InferBackendConfig backendConfig = readBackendConfig(json);
    rpc_defaults = rpcDefaultsOf(backendConfig);
    if (!backend->Init(backendConfig, &error)) {
        GRSDK_LOG(Warning, "sdk", "inference backend '%s' init failed (continue): %s",
                  backend->Name(), error.c_str());
    }
    backend->SetTransportBridge(bridge.get());

    std::string warmUp;
    bridge->CallEntry(PyEntryId::GetAdapterVersion, "{}", kNoFrameFd, &warmUp, nullptr);
    GRSDK_LOG(Info, "sdk", "runtime created: side=%s py_mode=%s backend=%s", side.c_str(),
              py_mode.c_str(), backend->Name());
}

GrsdkRuntime::~GrsdkRuntime()
{
    backend->Shutdown();
    bridge->Shutdown();
}

void GrsdkRuntime::loadEncryptedBundle(const std::string& commonPath, const std::string& gamePath,
                                       std::string_view keyHex)
{
    if (py_mode != "embedded") {
        failBundleLoad(GRSDK_BAD_ARGUMENT,
                       "encrypted bundle requires py_mode=embedded (do not IPC decrypted bytes)");
    }
    const auto [common, game, manifest] = openBundles(commonPath, gamePath, keyHex);
    const std::string versionKey = manifest.versionKey();

    std::string error;
    if (!bridge->LoadMemBundle(common, game, versionKey, &error))
        failBundleLoad(GRSDK_STAGE_FAILED, error);
    try {
        if (!backend->LoadModelBlobs(common, game, InferBackendConfig{}, &error))
            failBundleLoad(GRSDK_STAGE_FAILED, error);
    } catch (...) {
        bridge->UnloadVersion(versionKey, nullptr);
        throw;
    }
    GRSDK_LOG(Info, "sdk",
              "load_encrypted_bundle ok: version_key=%s common_files=%zu game_files=%zu",
              versionKey.c_str(), common.size(), game.size());
}

void GrsdkRuntime::loadPycode(const std::string& versionKey, const std::string& dir)
{
    if (std::string error; !bridge->LoadVersion(versionKey, dir, &error))
        throw GrsdkError(GRSDK_STAGE_FAILED, "load_pycode", error);
    GRSDK_LOG(Info, "sdk", "load_pycode ok: version_key=%s dir=%s", versionKey.c_str(),
              dir.c_str());
}

void GrsdkRuntime::unloadPycode(const std::string& versionKey)
{
    if (std::string error; !bridge->UnloadVersion(versionKey, &error))
        throw GrsdkError(GRSDK_STAGE_FAILED, "unload_pycode", error);
    GRSDK_LOG(Info, "sdk", "unload_pycode ok: version_key=%s", versionKey.c_str());
}

std::string GrsdkRuntime::listGames()
{
    return askAdapter(*bridge, PyEntryId::GetAdapterVersion, "list_games");
}

std::string GrsdkRuntime::reload()
{
    return askAdapter(*bridge, PyEntryId::ReloadGames, "reload");
}

void GrsdkRuntime::setDetectOcrTransport(DetectOcrTransport* transport)
{
    backend->SetDetectOcrTransport(transport);
    GRSDK_LOG(Info, "sdk", "detect/ocr transport %s via C ABI",
              transport ? "attached" : "detached");
}
