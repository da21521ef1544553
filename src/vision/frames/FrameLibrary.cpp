/*
 * Loads the frame library on first use and hands out its functions as a table of pointers. Both
 * static methods go through the same Library::once(), so whichever is called first triggers the
 * loading, and failure() explains a null from get().
 */
#include "vision/frames/FrameLibrary.h"

#include "core/log/Log.h"
#include "platform/OnDemandLibrary.h"
#include "platform/Program.h"
#include "platform/SharedLibrary.h"

#include <filesystem>
#include <optional>

namespace lumiaro::vision {

namespace {

constexpr char kTag[] = "VisionFrames";
constexpr char kLibraryName[] = "vision_frames";

struct Frames {
    using Functions = FrameLibrary;

    /// Beside the program, as it is built and shipped; else wherever the system finds it.
    static std::optional<platform::SharedLibrary> open(std::string& failure)
    {
        using platform::SharedLibrary;
        const std::filesystem::path name = SharedLibrary::fileName(kLibraryName);
        const std::filesystem::path beside = platform::programFile().parent_path() / name;
        std::error_code error;
        // The error_code overload does not throw; a failed check counts as absent and leads to the
        // search by bare name. A file that exists here but fails to load is not looked for
        // elsewhere.
        if (std::filesystem::exists(beside, error))
            return SharedLibrary::load(beside, &failure);
        return SharedLibrary::load(name, &failure);
    }

    // Pairs each exported name with the member that receives its address. A function added to
    // FrameLibrary needs an entry here, or its pointer stays null.
    static constexpr std::tuple functions{
        platform::LibraryFunction{"vision_frames_resize", &Functions::resize},
        platform::LibraryFunction{"vision_frames_use_wide_vectors", &Functions::useWideVectors},
        platform::LibraryFunction{"vision_frames_bgra_to_i420", &Functions::bgraToI420},
        platform::LibraryFunction{"vision_frames_bgra_to_i420_scaled",
                                  &Functions::bgraToI420Scaled},
        platform::LibraryFunction{"vision_frames_create_h264_encoder",
                                  &Functions::createH264Encoder},
        platform::LibraryFunction{"vision_frames_destroy_h264_encoder",
                                  &Functions::destroyH264Encoder},
    };

    static void loaded(const platform::OnDemandLibrary<Frames>& library)
    {
        if (!library.functions())
            writeLog(LogWarning, kTag, "frame library unavailable: %s", library.failure().c_str());
    }
};

using Library = platform::OnDemandLibrary<Frames>;

}

const FrameLibrary* FrameLibrary::get()
{
    return Library::once().functions();
}

const std::string& FrameLibrary::failure()
{
    return Library::once().failure();
}

}
