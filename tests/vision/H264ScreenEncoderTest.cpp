#include "vision/encode/H264ScreenEncoder.h"
#include "vision/capture/CapturedFrame.h"

#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using lumiaro::video::H264ScreenEncoder;
using lumiaro::video::PendingVideoFrame;
using lumiaro::video::VideoSettings;

namespace {

wgc::CapturedFrame canvas(int width = wgc::kCanvasWidth, int height = wgc::kCanvasHeight,
                          std::int64_t wallTimeMs = 1000)
{
    wgc::CapturedFrame frame;
    frame.width = width;
    frame.height = height;
    frame.wallTimeMs = wallTimeMs;
    frame.bgra.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &frame.bgra[(size_t(y) * size_t(width) + size_t(x)) * 4];
            pixel[0] = std::uint8_t(x < width / 2 ? 255 : 0);
            pixel[1] = std::uint8_t(y < height / 2 ? 255 : 0);
            pixel[2] = 64;
            pixel[3] = 255;
        }
    return frame;
}

/// The types of the NAL units of an Annex B stream, in order.
std::vector<int> nalTypes(const QByteArray& stream)
{
    std::vector<int> types;
    for (qsizetype at = stream.indexOf(QByteArray("\0\0\1", 3)); at >= 0 && at + 3 < stream.size();
         at = stream.indexOf(QByteArray("\0\0\1", 3), at + 3))
        types.push_back(stream[at + 3] & 0x1f);
    return types;
}

/// A clip of three frames from a new encoder at the default target, the frames' canvases moved
/// on by `shift` pixels each; its entries' bytes.
std::vector<QByteArray> clip(int shift)
{
    H264ScreenEncoder encoder;
    if (!encoder.init({}))
        return {};
    std::vector<QByteArray> entries;
    for (std::int64_t index = 0; index < 3; ++index) {
        wgc::CapturedFrame frame = canvas();
        std::rotate(frame.bgra.begin(),
                    frame.bgra.begin() + std::ptrdiff_t((index + 1) * shift * 4), frame.bgra.end());
        PendingVideoFrame entry;
        if (!encoder.encodeFrame(frame, entry, index))
            return {};
        entries.push_back(entry.h264);
    }
    encoder.close();
    return entries;
}

/// What the video tool reads of a raw H.264 stream: "codec,profile,width,height".
QString probe(const QByteArray& stream)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("clip.h264");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(stream) != stream.size())
        return {};
    file.close();
    QProcess tool;
    tool.start("ffprobe", {"-v", "error", "-f", "h264", "-select_streams", "v:0", "-show_entries",
                           "stream=codec_name,profile,width,height", "-of", "csv=p=0", path});
    tool.waitForFinished(30'000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

}

TEST(H264ScreenEncoder, EncodesABaselineClipThatADecoderReadsAtTheTargetSize)
{
    H264ScreenEncoder encoder;
    ASSERT_TRUE(encoder.init({}));
    QByteArray stream;
    for (std::int64_t index = 0; index < 3; ++index) {
        PendingVideoFrame entry;
        ASSERT_TRUE(encoder.encodeFrame(canvas(wgc::kCanvasWidth, wgc::kCanvasHeight, 1000 + index),
                                        entry, index));
        EXPECT_EQ(entry.wallTimeMs, 1000 + index);
        EXPECT_EQ(entry.keyFrame, index == 0) << index;
        EXPECT_TRUE(entry.h264.startsWith(QByteArray("\0\0\0\1", 4)));
        stream += entry.h264;
    }
    EXPECT_EQ(probe(stream), "h264,Constrained Baseline,1280,720");
}

TEST(H264ScreenEncoder, RefusesTargetsItCannotEncode)
{
    for (const VideoSettings settings :
         {VideoSettings{0, 720, 1}, VideoSettings{1280, 720, 0}, VideoSettings{1281, 720, 1},
          VideoSettings{1 << 20, 1 << 20, 1}}) {
        testing_support::LogCapture log;
        H264ScreenEncoder encoder;
        EXPECT_FALSE(encoder.init(settings)) << settings.targetWidth;
        EXPECT_EQ(log.count("编码器初始化参数无效"), 1);
        PendingVideoFrame entry;
        EXPECT_FALSE(encoder.encodeFrame(canvas(), entry, 0));
        EXPECT_EQ(log.count("编码器未初始化"), 1);
    }
}

TEST(H264ScreenEncoder, RefusesAFrameWhosePixelsAreShorterThanItsSize)
{
    H264ScreenEncoder encoder;
    ASSERT_TRUE(encoder.init({640, 360, 1}));
    wgc::CapturedFrame frame = canvas(640, 360);
    frame.bgra.resize(frame.bgra.size() - 4);
    testing_support::LogCapture log;
    PendingVideoFrame entry;
    EXPECT_FALSE(encoder.encodeFrame(frame, entry, 0));
    EXPECT_EQ(log.count("编码输入无效: size=640x360"), 1);
}

TEST(H264ScreenEncoder, ConvertsEvenPartsOfOddSourcesAndStretchesThemToTheTarget)
{
    H264ScreenEncoder encoder;
    ASSERT_TRUE(encoder.init({1280, 720, 1}));
    const wgc::CapturedFrame odd = canvas(1281, 721);
    ASSERT_TRUE(encoder.convertBgraToI420(odd.bgra.data(), 1281, 721));
    ASSERT_EQ(encoder.i420().size(), size_t(1280 * 720 * 3 / 2));
    // The left half of the source is blue and the top half green: the luma tells them apart.
    const auto luma = [&](int x, int y) {
        return int(encoder.i420()[size_t(y) * 1280 + size_t(x)]);
    };
    EXPECT_NE(luma(10, 10), luma(1270, 10));
    EXPECT_NE(luma(10, 10), luma(10, 710));

    const wgc::CapturedFrame large = canvas();
    ASSERT_TRUE(encoder.convertBgraToI420(large.bgra.data(), large.width, large.height));
    EXPECT_NEAR(luma(10, 10), luma(639, 359), 2);

    testing_support::LogCapture log;
    const std::uint8_t pixel[4] = {};
    EXPECT_FALSE(encoder.convertBgraToI420(pixel, 1, 1));
    EXPECT_EQ(log.count("BGRA→I420 对齐后尺寸无效: size=0x0"), 1);
}

// Each clip's encoder takes the input picture that the thread's last one left: a clip after
// others on one thread must be the clip a first encoder on a new thread makes, byte for byte,
// starting with its parameter sets and an IDR frame, and its encoder empty once closed.
TEST(H264ScreenEncoder, AClipAfterOthersOnItsThreadIsTheClipOfAFirstEncoder)
{
    std::vector<QByteArray> first;
    std::thread([&] { first = clip(24); }).join();
    ASSERT_EQ(first.size(), 3u);
    std::vector<QByteArray> later;
    std::thread([&] {
        clip(7);
        H264ScreenEncoder other;
        ASSERT_TRUE(other.init({640, 360, 1}));
        other.close();
        EXPECT_TRUE(other.i420().empty());
        later = clip(24);
    }).join();
    EXPECT_EQ(later, first);
    ASSERT_FALSE(first.empty());
    const std::vector<int> opening = nalTypes(first.front());
    ASSERT_GE(opening.size(), 3u);
    EXPECT_EQ(opening[0], 7); // the sequence parameter set
    EXPECT_EQ(opening[1], 8); // the picture parameter set
    EXPECT_EQ(opening.back(), 5); // an IDR slice
    EXPECT_EQ(probe(first[0] + first[1] + first[2]), "h264,Constrained Baseline,1280,720");
}
