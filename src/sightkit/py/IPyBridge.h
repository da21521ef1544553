#pragma once

#include "sightkit/bundle/BundleFileMap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace grsdk {

/// The adapter's entries. Each takes one JSON text and returns one.
enum class PyEntryId {
    GetAdapterVersion,
    Route,
    PlanCrops,
    DecideRecogTasks,
    Assemble,
    BuildOutput,
    ReloadGames,
    InferDetect,
    InferOcr,
    InferVecsvc,
};

/// The Python attribute behind an entry.
const char* pyEntryName(PyEntryId entry);

inline constexpr int kNoFrameFd = -1;
inline constexpr char kDefaultEntryModule[] = "adapters.dispatcher";
/// In debug mode the default module serves this version of every game.
inline constexpr char kDebugVersion[] = "0.0.0";

struct PyBridgeConfig {
    std::string python_home;
    /// A folder of plain adapter code; empty when the code comes in bundles.
    std::string adapter_dir;
    std::string entry_module = kDefaultEntryModule;
    int worker_num = 1;
    bool verify_signature = false;
    bool unbuffered_stdio = false;
    bool pycode_debug = true;
};

/// The library's only door to the adapter code. Operations may be called from any thread and run
/// one at a time. `error` may be null, and is written only on failure.
class IPyBridge {
public:
    virtual ~IPyBridge() = default;

    /// Starts the process's interpreter, or joins it.
    virtual bool Init(const PyBridgeConfig& config, std::string* error) = 0;

    /// Installs the plain adapter code in `dir` under `versionKey`.
    virtual bool LoadVersion(const std::string& versionKey, const std::string& dir,
                             std::string* error) = 0;

    /// Succeeds for a version that is not loaded, too.
    virtual bool UnloadVersion(const std::string& versionKey, std::string* error) = 0;

    /// Installs the code of a decrypted bundle pair without touching the disk.
    virtual bool LoadMemBundle(const BundleFileMap& common, const BundleFileMap& game,
                               const std::string& versionKey, std::string* error) = 0;

    /// Calls the entry of the version that the arguments name in "_version".
    virtual bool CallEntry(PyEntryId entry, const std::string& argsJson, int frameFd,
                           std::string* result, std::string* error) = 0;

    /// Lends a packed frame to the entries called on this thread; null takes it back.
    virtual bool BindBgraFrame(const std::uint8_t* data, int width, int height) = 0;

    /// Drops the adapter code. The interpreter lives on until the process ends.
    virtual void Shutdown() = 0;
};

/// "worker_pool" gives the bridge without frames, any other mode the embedded one.
std::unique_ptr<IPyBridge> makePyBridge(std::string_view pyMode);

}
