#include "vision/recognise/GrsdkLibrary.h"

#include "core/log/Log.h"
#include "platform/LoadedLibrary.h"
#include "platform/Program.h"
#include "platform/SharedLibrary.h"

#include <filesystem>
#include <optional>

namespace lumiaro::vision {

namespace {

constexpr char kTag[] = "GameVisionWorker";
constexpr char kLibraryName[] = "sightkit";

struct Loaded {
    std::optional<GrsdkLibrary> library;
    std::string failure;
};

/// Beside the program, as it is built and shipped; a program that links the library directly has
/// it loaded already.
std::optional<platform::SharedLibrary> loadLibrary(std::string& failure)
{
    using platform::SharedLibrary;
    const std::filesystem::path name = SharedLibrary::fileName(kLibraryName);
    std::filesystem::path file = platform::programFile().parent_path() / name;
    if (const std::optional<std::filesystem::path> loaded =
            platform::loadedLibraryPath(name.string()))
        file = *loaded;
    // The interpreter inside loads its own extension modules, which look for it among the
    // process's shared symbols.
    return SharedLibrary::load(file, &failure, SharedLibrary::Symbols::Shared);
}

Loaded loadOnce()
{
    Loaded loaded;
    const std::optional<platform::SharedLibrary> library = loadLibrary(loaded.failure);
    if (!library) {
        writeLog(LogWarning, kTag, "识别库加载失败 err=%s", loaded.failure.c_str());
        return loaded;
    }
    GrsdkLibrary functions;
    bool complete = library->resolve("grsdk_version", functions.version, loaded.failure);
    complete &= library->resolve("grsdk_create", functions.create, loaded.failure);
    complete &= library->resolve("grsdk_destroy", functions.destroy, loaded.failure);
    complete &= library->resolve("grsdk_free_result", functions.freeResult, loaded.failure);
    complete &= library->resolve("grsdk_set_log_sink", functions.setLogSink, loaded.failure);
    complete &= library->resolve("grsdk_load_encrypted_bundle", functions.loadEncryptedBundle,
                                 loaded.failure);
    complete &= library->resolve("grsdk_recognize_bgra", functions.recognizeBgra, loaded.failure);
    if (!complete) {
        writeLog(LogWarning, kTag, "识别库加载失败 err=%s", loaded.failure.c_str());
        return loaded;
    }
    writeLog(LogInfo, kTag, "识别库已加载 file=%s", library->file().string().c_str());
    loaded.library = functions;
    return loaded;
}

const Loaded& loaded()
{
    static const Loaded once = loadOnce();
    return once;
}

}

const GrsdkLibrary* GrsdkLibrary::get()
{
    const Loaded& library = loaded();
    return library.library ? &*library.library : nullptr;
}

const std::string& GrsdkLibrary::failure()
{
    return loaded().failure;
}

}
