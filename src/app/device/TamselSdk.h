#pragma once

#include "sdk/tamsel/TamselApi.h"

#include <QString>

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace platform {
class SharedLibrary;
}

/// The program's side of the device-id kit: loads it from the program's own folder, initialises
/// it and asks it for the id. Any thread.
class TamselSdk {
public:
    /// Answers of `loadModule`; `init` adds its own.
    enum Error : int {
        Ok = 0,
        NoProgramPath = 1,
        NoProgramFolder = 2,
        LibraryMissing = 3,
        LoadFailed = 4,
        NoInitExport = 5,
        InitRefused = 6,
    };

    /// The one wrapper of the process, made before `main`; never null in this program.
    static TamselSdk* global();

    /// 0, or an `Error`. At once 0 when already initialised.
    int init(const QString& channelId, const std::map<std::string, std::string>& extraParams,
             const std::string& version);
    /// Loads the library from the program's folder only, never from a search path.
    int loadModule();

    /// Calls `callback` at once on this thread when the id is known; else hands it to the kit,
    /// which calls it later on a thread of its own, or never. Nothing before `init`.
    void queryIds(Tamsel::IdCallback callback);

    /// The kit's version: empty without the export, "(null)" when it answers none.
    std::string sdkVersion() const;

    /// One flat JSON object, keys in order; empty for an empty map.
    static std::string toJson(const std::map<std::string, std::string>& params);
    static std::string jsonEscape(const std::string& text);

private:
    TamselSdk() = default;

    bool m_initialised = false;
    std::mutex m_initMutex;
    std::mutex m_idMutex;
    const platform::SharedLibrary* m_module = nullptr;
    Tamsel::TamselIdRecord m_record{};
    std::string m_appKey;
};
