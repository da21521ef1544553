#include "vision/frames/FrameLibrary.h"

#include "core/log/Log.h"
#include "platform/Program.h"
#include "platform/SharedLibrary.h"

#include <filesystem>
#include <optional>

namespace lumiaro::vision {

namespace {

constexpr char kTag[] = "VisionFrames";
constexpr char kLibraryName[] = "vision_frames";

struct Loaded {
    std::optional<FrameLibrary> library;
    std::string failure;
};

/// Beside the program, as it is built and shipped; else wherever the system finds it.
std::optional<platform::SharedLibrary> loadLibrary(std::string& failure)
{
    using platform::SharedLibrary;
    const std::filesystem::path name = SharedLibrary::fileName(kLibraryName);
    const std::filesystem::path beside = platform::programFile().parent_path() / name;
    std::error_code error;
    if (std::filesystem::exists(beside, error))
        return SharedLibrary::load(beside, &failure);
    return SharedLibrary::load(name, &failure);
}

Loaded loadOnce()
{
    Loaded loaded;
    const std::optional<platform::SharedLibrary> library = loadLibrary(loaded.failure);
    if (library) {
        FrameLibrary functions;
        library->resolve("vision_frames_resize", functions.resize, loaded.failure);
        library->resolve("vision_frames_bgra_to_i420", functions.bgraToI420, loaded.failure);
        library->resolve("vision_frames_create_h264_encoder", functions.createH264Encoder,
                         loaded.failure);
        library->resolve("vision_frames_destroy_h264_encoder", functions.destroyH264Encoder,
                         loaded.failure);
        if (loaded.failure.empty())
            loaded.library = functions;
    }
    if (!loaded.library)
        writeLog(LogWarning, kTag, "frame library unavailable: %s", loaded.failure.c_str());
    return loaded;
}

const Loaded& loaded()
{
    static const Loaded once = loadOnce();
    return once;
}

}

const FrameLibrary* FrameLibrary::get()
{
    const Loaded& library = loaded();
    return library.library ? &*library.library : nullptr;
}

const std::string& FrameLibrary::failure()
{
    return loaded().failure;
}

}
