#pragma once

#include "capture_dsp/capture_dsp.h"

#include <string>

/// The capture processing library, loaded from the program's folder when a call first needs the
/// program's own echo canceller rather than with the program: it brings the audio processor and
/// its support libraries along, which the first page never uses. Its functions are resolved once;
/// the library stays loaded for the life of the process.
class CaptureDspLibrary {
public:
    /// Null when the library cannot be loaded or lacks one of the functions; the first call says
    /// why in the log, and `failure` tells each later one.
    static const CaptureDspLibrary* get();
    /// Why `get` found no library; empty once it has one.
    static const std::string& failure();

    decltype(&ApmBridge_GetDefaultConfig) defaultConfig = nullptr;
    decltype(&ApmBridge_Create) create = nullptr;
    decltype(&ApmBridge_Destroy) destroy = nullptr;
    decltype(&ApmBridge_SetStreamDelayMs) setStreamDelayMs = nullptr;
    decltype(&ApmBridge_ProcessStream_Int16) processStreamInt16 = nullptr;
    decltype(&ApmBridge_ProcessReverseStream_Float) processReverseStreamFloat = nullptr;
    decltype(&ApmBridge_GetStatistics) statistics = nullptr;
};
