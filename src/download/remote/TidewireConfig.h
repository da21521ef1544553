#pragma once

#include "sdk/dispra/TidewireService.h"

#include <QJsonObject>
#include <QPointer>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

/// The remote configuration: switches and small JSON values by key, kept current in the
/// background and remembered between runs.
class TidewireConfig {
public:
    static constexpr int kNotRequested = -1;

    static TidewireConfig& instance();

    /// Call on the application thread. Does nothing once it has succeeded.
    void initialize(const std::string& deviceId, const std::string& appVersion);

    /// Safe from any thread.
    std::optional<dispra::DataItem> find(const std::string& key) const;

    /// Refreshes `keys` now. `callback` runs later on the application thread, with 0 once the new
    /// values can be found, with `kNotRequested` before initialisation, else with the kit's error.
    void requestRemoteDataByKeys(const std::vector<std::string>& keys, const std::string& extra,
                                 std::function<void(int error)> callback);

    /// As in a new process: not initialised, nothing known. For tests that run several cases in
    /// one process.
    void resetForTests();

private:
    void listen();
    void warmCache();
    void dumpAll() const;

    QPointer<dispra::TidewireService> m_service;
    mutable std::mutex m_cacheMutex;
    dispra::DataMap m_cache;
};

/// Empty when the key is absent or switched off, or its value is not a JSON object.
QJsonObject remoteConfigJson(const char* key);

bool isSettingsDebugPageEnabled();
