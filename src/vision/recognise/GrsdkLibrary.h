#pragma once

#include "sightkit/sightkit.h"

#include <string>

namespace lumiaro::vision {

/// The recognition library, loaded from the program's folder when the recogniser first needs it
/// rather than with the program: it brings an interpreter and the numeric libraries along. Its
/// functions are resolved once; the library stays loaded for the life of the process.
class GrsdkLibrary {
public:
    /// Null when the library cannot be loaded or lacks one of the functions; the first call says
    /// why in the log, and `failure` tells each later one.
    static const GrsdkLibrary* get();
    /// Why `get` found no library; empty once it has one.
    static const std::string& failure();

    decltype(&grsdk_version) version = nullptr;
    decltype(&grsdk_create) create = nullptr;
    decltype(&grsdk_destroy) destroy = nullptr;
    decltype(&grsdk_free_result) freeResult = nullptr;
    decltype(&grsdk_set_log_sink) setLogSink = nullptr;
    decltype(&grsdk_load_encrypted_bundle) loadEncryptedBundle = nullptr;
    decltype(&grsdk_recognize_bgra) recognizeBgra = nullptr;
};

}
