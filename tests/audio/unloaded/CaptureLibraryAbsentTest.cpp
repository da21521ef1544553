// This program has no capture processing library beside it and does not link one.
#include "audio/capture/WebRtcApmCapture.h"

#include "platform/LoadedLibrary.h"

#include "support/CaptureFormat.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

TEST(WebRtcApmCapture, WithoutItsLibraryDoesNotStartSaysWhyOnceAndLeavesTheCaptureAsItWas)
{
    testing_support::LogCapture log;
    WebRtcApmCapture apm(testing_support::captureFormat());
    // Two attempts show that a failed start can be repeated with the same outcome: each logs the
    // creation failure, while the loader's reason is logged just the first time.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(apm.start());
        EXPECT_FALSE(apm.isActive());
        EXPECT_EQ(apm.errorText(), "WebRTC APM 创建失败");
    }
    EXPECT_EQ(log.count("WebRTC APM 创建失败"), 2);
    EXPECT_EQ(log.count("capture processing library unavailable: "), 1);
    EXPECT_EQ(log.count("unloaded/libcapture_dsp.so"), 1) << "the loader names the missing file";
    EXPECT_EQ(log.count("WebRTC APM 创建成功"), 0);

    // A non-zero pattern, so a capture that was silenced or processed would differ from the copy.
    // Both data calls must be harmless although start() failed, and no reference audio may pile
    // up.
    QByteArray pcm(640, '\x11');
    const QByteArray before = pcm;
    apm.processCapture(pcm);
    apm.onLoopbackData(QByteArray(960, '\0'), 48000, 2);
    EXPECT_EQ(pcm, before);
    EXPECT_EQ(apm.pendingReferenceSamples(), 0u);
    EXPECT_FALSE(platform::loadedLibraryPath("libcapture_dsp.so"));
}
