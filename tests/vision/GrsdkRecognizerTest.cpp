/*
 * Takes a GrsdkRecognizer from loading its model bundles to reading a frame, and checks what it
 * refuses on the way. A successful prepare() has to come before recognize(), which takes raw BGRA
 * bytes with their size and fills a result text. The frame that is recognised is a stored picture,
 * enlarged and letterboxed as a captured window would be. Refusals are told apart by their log
 * lines, since the calls themselves return only false.
 */
#include "vision/recognise/GrsdkRecognizer.h"

#include "vision/capture/CapturedFrame.h"
#include "vision/capture/Letterbox.h"

#include "support/LogCapture.h"

#include <QFile>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

using lumiaro::vision::GrsdkRecognizer;

namespace {

constexpr int kCs2 = 3;
constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 720;

const QString kBundles = QStringLiteral(SIGHTKIT_MODEL_BUNDLES);

QByteArray read(const QString& path)
{
    // A file that cannot be opened reads as empty, so callers notice it by the size or the
    // content.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString key()
{
    return QString::fromLatin1(read(kBundles + "/key.txt").trimmed());
}

bool prepareModels(GrsdkRecognizer& recognizer, const QString& version = "2.0")
{
    return recognizer.prepare(kCs2, kBundles + "/common.gcm", kBundles + "/cs2.gcm", key(),
                              version);
}

/// The recognition library's synthetic frame as a 1080p game window shows it, letterboxed by
/// the capturer; the models know it at that scale.
wgc::CapturedFrame syntheticCanvas()
{
    QByteArray pixels = read(QStringLiteral(SIGHTKIT_MODELS) + "/frame.bgra");
    wgc::CapturedFrame frame;
    // The file must hold exactly 1280 * 720 * 4 = 3686400 bytes, as the matrix below reads that
    // many without copying them. Otherwise the frame stays unfilled and the test's size assertion
    // reports it.
    if (pixels.size() != kFrameWidth * kFrameHeight * 4)
        return frame;
    const cv::Mat small(kFrameHeight, kFrameWidth, CV_8UC4, pixels.data());
    cv::Mat window;
    cv::resize(small, window, cv::Size(wgc::kCanvasWidth, wgc::kCanvasHeight), 0, 0,
               cv::INTER_LINEAR);
    wgc::letterboxInto(frame, window.data, window.cols, window.rows, int(window.step));
    return frame;
}

}

TEST(GrsdkRecognizer, RefusesGamesWithoutStrategyAndIncompleteBundlesBeforeAnyLibraryCall)
{
    // Each row passes the checks before its own: game 1 has a strategy and complete parameters, so
    // it gets as far as the missing files.
    const struct {
        int gameId;
        QString key, version;
        std::string line;
    } cases[] = {
        {2, "k", "1", "gameId=2 无对应识别策略包，跳过本地识别"},
        {5, "k", "1", "gameId=5 无对应识别策略包"},
        {kCs2, "", "1", "加密包参数不完整，跳过本地识别 game=cs2"},
        {kCs2, "k", "", "加密包参数不完整"},
        {1, "k", "1", "加密包文件不存在"},
    };
    for (const auto& [gameId, caseKey, version, line] : cases) {
        testing_support::LogCapture log;
        GrsdkRecognizer recognizer;
        EXPECT_FALSE(
            recognizer.prepare(gameId, "/absent/common.gcm", "/absent/game.gcm", caseKey, version));
        EXPECT_FALSE(recognizer.ready());
        EXPECT_EQ(log.count(line), 1) << line;
        EXPECT_EQ(log.count("grsdk_create"), 0);
    }
}

TEST(GrsdkRecognizer, RecognisesTheSyntheticFrameOnTheCanvasAndKeepsItsBundlesLoaded)
{
    testing_support::LogCapture log;
    GrsdkRecognizer recognizer;
    ASSERT_TRUE(prepareModels(recognizer)) << log.count("失败");
    EXPECT_TRUE(recognizer.ready());
    EXPECT_TRUE(prepareModels(recognizer));
    // Two successful calls but one ready line: the second found the bundles loaded and did not
    // load them again.
    EXPECT_EQ(log.count("grsdk 加密包就绪"), 1);
    EXPECT_EQ(log.count(key().toStdString()), 0);

    const wgc::CapturedFrame canvas = syntheticCanvas();
    ASSERT_EQ(canvas.bgra.size(), size_t(wgc::kCanvasBytes));
    QByteArray result;
    ASSERT_TRUE(recognizer.recognize(canvas.bgra.data(), canvas.bgra.size(), canvas.width,
                                     canvas.height, result));
    EXPECT_TRUE(result.contains("Ana")) << result.constData();
}

TEST(GrsdkRecognizer, RefusesFramesWhoseSizeDoesNotMatchTheirBytes)
{
    GrsdkRecognizer recognizer;
    // Filled beforehand, to show that a refused call empties the result and leaves no earlier
    // answer in it.
    QByteArray result = "stale";
    {
        testing_support::LogCapture log;
        EXPECT_FALSE(recognizer.recognize(nullptr, 0, 1, 1, result));
        EXPECT_EQ(log.count("recognize: 句柄未初始化"), 1);
        EXPECT_TRUE(result.isEmpty());
    }
    ASSERT_TRUE(prepareModels(recognizer));
    const std::vector<std::uint8_t> pixels(wgc::kCanvasBytes);
    testing_support::LogCapture log;
    // One byte too few for the stated size, then a width of zero; each is refused with the same
    // line, hence the count of two.
    EXPECT_FALSE(recognizer.recognize(pixels.data(), pixels.size() - 1, wgc::kCanvasWidth,
                                      wgc::kCanvasHeight, result));
    EXPECT_FALSE(recognizer.recognize(pixels.data(), pixels.size(), 0, wgc::kCanvasHeight, result));
    EXPECT_EQ(log.count("recognize: 帧数据非法"), 2);
}
