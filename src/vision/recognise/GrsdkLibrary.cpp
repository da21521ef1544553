/*
 * Opens the recognition library at run time and hands out its table of function pointers.
 * `Recognition` tells `OnDemandLibrary` which file to open, which exported name fills which member
 * and what to log, while `get` and `failure` both ask the same `once()` object, so they speak of
 * the same load.
 */
#include "vision/recognise/GrsdkLibrary.h"

#include "core/log/Log.h"
#include "platform/LoadedLibrary.h"
#include "platform/OnDemandLibrary.h"
#include "platform/Program.h"
#include "platform/SharedLibrary.h"

#include <filesystem>
#include <optional>

namespace lumiaro::vision {

namespace {

constexpr char kTag[] = "GameVisionWorker";
constexpr char kLibraryName[] = "sightkit";

struct Recognition {
    using Functions = GrsdkLibrary;

    /// Beside the program, as it is built and shipped; a program that links the library
    /// directly has it loaded already.
    static std::optional<platform::SharedLibrary> open(std::string& failure)
    {
        using platform::SharedLibrary;
        const std::filesystem::path name = SharedLibrary::fileName(kLibraryName);
        std::filesystem::path file = platform::programFile().parent_path() / name;
        // A copy already in the process wins over the file beside the program, so a second one is
        // not loaded from another path.
        if (const std::optional<std::filesystem::path> loaded =
                platform::loadedLibraryPath(name.string()))
            file = *loaded;
        // The interpreter inside loads its own extension modules, which look for it among the
        // process's shared symbols.
        return SharedLibrary::load(file, &failure, SharedLibrary::Symbols::Shared);
    }

    // Each entry ties an exported name to the member that receives its address. The compiler
    // checks the member but not the string, so a renamed export shows up only at run time.
    static constexpr std::tuple functions{
        platform::LibraryFunction{"grsdk_version", &Functions::version},
        platform::LibraryFunction{"grsdk_create", &Functions::create},
        platform::LibraryFunction{"grsdk_destroy", &Functions::destroy},
        platform::LibraryFunction{"grsdk_free_result", &Functions::freeResult},
        platform::LibraryFunction{"grsdk_set_log_sink", &Functions::setLogSink},
        platform::LibraryFunction{"grsdk_load_encrypted_bundle", &Functions::loadEncryptedBundle},
        platform::LibraryFunction{"grsdk_recognize_bgra", &Functions::recognizeBgra},
    };

    static void loaded(const platform::OnDemandLibrary<Recognition>& library)
    {
        // A null table is what marks a failed load, and only then is there a reason to log.
        if (library.functions())
            writeLog(LogInfo, kTag, "识别库已加载 file=%s", library.file().string().c_str());
        else
            writeLog(LogWarning, kTag, "识别库加载失败 err=%s", library.failure().c_str());
    }
};

using Library = platform::OnDemandLibrary<Recognition>;

}

const GrsdkLibrary* GrsdkLibrary::get()
{
    return Library::once().functions();
}

const std::string& GrsdkLibrary::failure()
{
    return Library::once().failure();
}

}
