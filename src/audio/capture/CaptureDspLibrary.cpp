#include "audio/capture/CaptureDspLibrary.h"

#include "core/log/Log.h"
#include "platform/LoadedLibrary.h"
#include "platform/Program.h"
#include "platform/SharedLibrary.h"

#include <filesystem>
#include <optional>

namespace {

constexpr char kTag[] = "AudioCapture";
constexpr char kLibraryName[] = "capture_dsp";

struct Loaded {
    std::optional<CaptureDspLibrary> library;
    std::string failure;
};

/// Beside the program, as it is built and shipped; else wherever the system finds it (a program
/// that links it has its folder on its library path). A program that links the library directly
/// has it loaded already.
std::optional<platform::SharedLibrary> loadLibrary(std::string& failure)
{
    using platform::SharedLibrary;
    const std::filesystem::path name = SharedLibrary::fileName(kLibraryName);
    if (const std::optional<std::filesystem::path> loaded =
            platform::loadedLibraryPath(name.string()))
        return SharedLibrary::load(*loaded, &failure);
    const std::filesystem::path beside = platform::programFile().parent_path() / name;
    std::error_code error;
    if (std::filesystem::exists(beside, error))
        return SharedLibrary::load(beside, &failure);
    std::string why;
    std::optional<SharedLibrary> library = SharedLibrary::load(name, &why);
    if (!library)
        failure = beside.string() + " is missing, and " + why;
    return library;
}

Loaded loadOnce()
{
    Loaded loaded;
    const std::optional<platform::SharedLibrary> library = loadLibrary(loaded.failure);
    if (library) {
        CaptureDspLibrary functions;
        std::string& failure = loaded.failure;
        library->resolve("ApmBridge_GetDefaultConfig", functions.defaultConfig, failure);
        library->resolve("ApmBridge_Create", functions.create, failure);
        library->resolve("ApmBridge_Destroy", functions.destroy, failure);
        library->resolve("ApmBridge_SetStreamDelayMs", functions.setStreamDelayMs, failure);
        library->resolve("ApmBridge_ProcessStream_Int16", functions.processStreamInt16, failure);
        library->resolve("ApmBridge_ProcessReverseStream_Float",
                         functions.processReverseStreamFloat, failure);
        library->resolve("ApmBridge_GetStatistics", functions.statistics, failure);
        if (failure.empty())
            loaded.library = functions;
    }
    if (!loaded.library)
        writeLog(LogWarning, kTag, "capture processing library unavailable: %s",
                 loaded.failure.c_str());
    return loaded;
}

const Loaded& loaded()
{
    static const Loaded once = loadOnce();
    return once;
}

}

const CaptureDspLibrary* CaptureDspLibrary::get()
{
    const Loaded& library = loaded();
    return library.library ? &*library.library : nullptr;
}

const std::string& CaptureDspLibrary::failure()
{
    return loaded().failure;
}
