#include "audio/capture/CaptureDspLibrary.h"

#include "core/log/Log.h"
#include "platform/LoadedLibrary.h"
#include "platform/OnDemandLibrary.h"
#include "platform/Program.h"
#include "platform/SharedLibrary.h"

#include <filesystem>
#include <optional>

namespace {

constexpr char kTag[] = "AudioCapture";
constexpr char kLibraryName[] = "capture_dsp";

struct CaptureDsp {
    using Functions = CaptureDspLibrary;

    /// Beside the program, as it is built and shipped; else wherever the system finds it (a
    /// program that links it has its folder on its library path). A program that links the
    /// library directly has it loaded already.
    static std::optional<platform::SharedLibrary> open(std::string& failure)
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

    static constexpr std::tuple functions{
        platform::LibraryFunction{"ApmBridge_GetDefaultConfig", &Functions::defaultConfig},
        platform::LibraryFunction{"ApmBridge_Create", &Functions::create},
        platform::LibraryFunction{"ApmBridge_Destroy", &Functions::destroy},
        platform::LibraryFunction{"ApmBridge_SetStreamDelayMs", &Functions::setStreamDelayMs},
        platform::LibraryFunction{"ApmBridge_ProcessStream_Int16", &Functions::processStreamInt16},
        platform::LibraryFunction{"ApmBridge_ProcessReverseStream_Float",
                                  &Functions::processReverseStreamFloat},
        platform::LibraryFunction{"ApmBridge_GetStatistics", &Functions::statistics},
    };

    static void loaded(const platform::OnDemandLibrary<CaptureDsp>& library)
    {
        if (!library.functions())
            writeLog(LogWarning, kTag, "capture processing library unavailable: %s",
                     library.failure().c_str());
    }
};

using Library = platform::OnDemandLibrary<CaptureDsp>;

}

const CaptureDspLibrary* CaptureDspLibrary::get()
{
    return Library::once().functions();
}

const std::string& CaptureDspLibrary::failure()
{
    return Library::once().failure();
}
