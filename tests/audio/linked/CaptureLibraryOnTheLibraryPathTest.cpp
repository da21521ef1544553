// This program links the audio services as test programs do, with no capture processing library
// beside it: the library's folder is on its library path.
#include "audio/capture/CaptureDspLibrary.h"

#include "platform/LoadedLibrary.h"
#include "platform/Program.h"

#include <gtest/gtest.h>

TEST(CaptureDspLibrary, AProgramThatLinksTheAudioServicesFindsItOnItsLibraryPath)
{
    const CaptureDspLibrary* library = CaptureDspLibrary::get();
    ASSERT_NE(library, nullptr) << CaptureDspLibrary::failure();
    EXPECT_TRUE(CaptureDspLibrary::failure().empty());

    const auto file = platform::loadedLibraryPath("libcapture_dsp.so");
    ASSERT_TRUE(file);
    EXPECT_NE(file->parent_path(), platform::programFile().parent_path());

    const ApmBridgeConfig config = library->defaultConfig();
    ApmBridge* bridge = library->create(&config);
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(library->setStreamDelayMs(bridge, 100), 0);
    library->destroy(bridge);
}
