// This program has no recognition library beside it and does not link one.
#include "vision/recognise/GrsdkRecognizer.h"

#include "platform/LoadedLibrary.h"

#include "support/LogCapture.h"

#include <QFile>

#include <gtest/gtest.h>

using lumiaro::vision::GrsdkRecognizer;

namespace {

constexpr int kCs2 = 3;
const QString kBundles = QStringLiteral(SIGHTKIT_MODEL_BUNDLES);

QString key()
{
    QFile file(kBundles + "/key.txt");
    // A key file that can't be opened gives an empty key, and trimming takes off the line end.
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : "";
}

}

// The failed load is logged for the first attempt only, while the failed creation is logged for
// each: two attempts give one line of the former and two of the latter.
TEST(GrsdkRecognizer, WithoutItsLibraryFailsAsWithoutARuntimeAndSaysWhyOnce)
{
    testing_support::LogCapture log;
    GrsdkRecognizer recognizer;
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_FALSE(recognizer.prepare(kCs2, kBundles + "/common.gcm", kBundles + "/cs2.gcm",
                                        key(), "2.0"));
    EXPECT_FALSE(recognizer.ready());
    EXPECT_EQ(log.count("识别库加载失败 err="), 1);
    for (const std::string& line : log.lines()) {
        if (line.find("识别库加载失败") != std::string::npos) {
            // The message must name the path that was tried, so that a reader of the log knows
            // where the library was expected.
            EXPECT_NE(line.find("unloaded/libsightkit.so"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(log.count("grsdk_create 失败 status=99 err="), 2);
    EXPECT_EQ(log.count("grsdk 加密包就绪"), 0);

    // Filled beforehand to show that a refused call empties the result and does not leave an
    // earlier answer in it.
    QByteArray result = "stale";
    // One pixel of four bytes matches the 1 x 1 size passed, so the refusal comes from the missing
    // handle and not from the picture.
    const std::vector<std::uint8_t> pixels(4);
    EXPECT_FALSE(recognizer.recognize(pixels.data(), pixels.size(), 1, 1, result));
    EXPECT_EQ(log.count("recognize: 句柄未初始化"), 1);
    EXPECT_TRUE(result.isEmpty());
    EXPECT_FALSE(platform::loadedLibraryPath("libsightkit.so"));
}
