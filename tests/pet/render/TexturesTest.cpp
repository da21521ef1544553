/*
 * Checks how PNG textures get from a file to GL, and how widget positions become view coordinates.
 * The texture cases load or pre-decode a file through a manager, then read its counters and the
 * captured log to tell a cached or pre-decoded result from a fresh decode. The decoding cases
 * encode small images in memory, pass the bytes to decodePremultipliedPng and compare the pixels
 * that come back. A CurrentContext has to exist before a texture is created, while decoding runs
 * without one.
 */
#include "../model/QtLogCapture.h"

#include "pet/render/GlCalls.h"
#include "pet/render/LAppDelegate.h"
#include "pet/render/LAppTextureManager.h"
#include "pet/render/LAppTouchView.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumiaro::LAppTextureManager;
using pet_test::QtLogCapture;

namespace {

const std::string kTexture = PET_CHARACTER_DIR "/textures/texture_00.png";

// Keeps an offscreen GL context current for its own lifetime. The destructor body runs before the
// members are destroyed, so the context is let go while its surface still exists.
struct CurrentContext {
    QOpenGLContext context;
    QOffscreenSurface surface;
    CurrentContext()
    {
        // The order matters: makeCurrent needs a created surface and context, and GLEW looks up
        // its functions through the context that is current.
        surface.create();
        EXPECT_TRUE(context.create());
        EXPECT_TRUE(context.makeCurrent(&surface));
        EXPECT_TRUE(lumiaro::gl::initGlew());
    }
    ~CurrentContext() { context.doneCurrent(); }
};

QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into bytes, so the returned array holds the whole encoded file.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

}

TEST(LAppTextureManager, KeepsAShownModelsTexturesHotAcrossAModelChange)
{
    CurrentContext gl;
    LAppTextureManager textures;
    LAppTextureManager::TextureInfo* first = textures.CreateTextureFromPngFile(kTexture);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(textures.liveTextures(), 1);

    // Capturing starts after the first load, so the "texture loaded" count below covers the second
    // request alone.
    QtLogCapture log;
    textures.MarkHotTextures();
    textures.ReleaseTexturesExceptHot();
    EXPECT_EQ(textures.liveTextures(), 1) << "within the budget nothing is evicted";
    // The same pointer coming back shows that the entry was reused and not built anew.
    EXPECT_EQ(textures.CreateTextureFromPngFile(kTexture), first);
    EXPECT_EQ(log.count("[Live2DPerf] HotCache hit: "), 1);
    EXPECT_EQ(log.count("[Live2D] texture loaded: "), 0) << "not decoded again";
    EXPECT_FALSE(textures.isHot(kTexture)) << "taken out of the hot set until the next mark";

    textures.ReleaseTextures();
    EXPECT_EQ(textures.liveTextures(), 0);
}

TEST(LAppTextureManager, UploadsWhatTheWorkerDecodedWithoutReadingTheFileAgain)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("t.png").toStdString();
    QImage image(8, 4, QImage::Format_RGBA8888);
    image.fill(QColor(255, 255, 255, 128));
    image.save(QString::fromStdString(path));

    LAppTextureManager textures;
    // No GL context exists yet at this point: pre-decoding fills main memory only, here 8 x 4
    // pixels of 4 bytes, 128 in all.
    textures.PreDecodeTexture(path);
    EXPECT_TRUE(textures.hasPreDecoded(path));
    EXPECT_EQ(textures.preDecodedBytes(), 8u * 4u * 4u);
    // With the file gone, the texture below can come from the pre-decoded pixels alone.
    QFile::remove(QString::fromStdString(path));

    CurrentContext gl;
    QtLogCapture log;
    LAppTextureManager::TextureInfo* texture = textures.CreateTextureFromPngFile(path);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 8);
    EXPECT_EQ(log.count("[Live2D] texture (pre-decoded hit): "), 1);
    // The upload uses up the pre-decoded copy, so its bytes no longer count.
    EXPECT_EQ(textures.preDecodedBytes(), 0u);
    textures.ReleaseTextures();
}

TEST(PngDecoding, PremultipliesEachColourAndRefusesWhatIsNotAPng)
{
    QImage translucent(1, 1, QImage::Format_RGBA8888);
    // Alpha 128 scales a colour by 129 / 256, rounded down: 255 * 129 >> 8 is 128 and 100 * 129 >>
    // 8 is 50, which gives the first expected pixel.
    translucent.setPixelColor(0, 0, QColor(255, 100, 0, 128));
    QImage deep(2, 2, QImage::Format_RGBA64);
    deep.fill(QColor(0, 0, 255, 255));
    QImage grey(2, 2, QImage::Format_Grayscale8);
    grey.fill(QColor(90, 90, 90));
    // RGB32 carries no alpha, so the PNG written from it has three channels, yet the decoded
    // pixels still take four bytes with alpha 255.
    const QImage opaque = deep.convertToFormat(QImage::Format_RGB32);
    // The channel count is the file's own, as the texture line reports it.
    const struct {
        const char* what;
        QByteArray bytes;
        bool decodes;
        std::vector<std::uint8_t> firstPixel;
        int channels;
    } cases[] = {
        {"a translucent PNG", encode(translucent, "PNG"), true, {128, 50, 0, 128}, 4},
        {"a 16-bit PNG", encode(deep, "PNG"), true, {0, 0, 255, 255}, 4},
        {"an opaque PNG", encode(opaque, "PNG"), true, {0, 0, 255, 255}, 3},
        {"a grey PNG", encode(grey, "PNG"), true, {90, 90, 90, 255}, 1},
        {"a JPEG", encode(opaque, "JPG"), false, {}, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> pixels;
        int width = 0, height = 0, channels = 0;
        const bool decoded = lumiaro::decodePremultipliedPng(
            reinterpret_cast<const unsigned char*>(c.bytes.constData()), unsigned(c.bytes.size()),
            pixels, width, height, channels);
        ASSERT_EQ(decoded, c.decodes) << c.what;
        if (!decoded)
            continue;
        EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4), c.firstPixel)
            << c.what;
        EXPECT_EQ(channels, c.channels) << c.what;
    }
}

TEST(PngDecoding, GivesEveryPixelOfAnRgbaFilePremultipliedInRowOrder)
{
    QImage image(7, 5, QImage::Format_RGBA8888);
    // The colours differ from pixel to pixel, so swapped rows, columns or channels would show.
    // Alpha runs from 0 at the first pixel to 242 at the last.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 40, y * 60, 255 - x * 30, (x * 7 + y * 50) % 256));
    const QByteArray file = encode(image, "PNG");
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0, channels = 0;
    ASSERT_TRUE(
        lumiaro::decodePremultipliedPng(reinterpret_cast<const unsigned char*>(file.constData()),
                                        unsigned(file.size()), pixels, width, height, channels));
    ASSERT_EQ(width, 7);
    ASSERT_EQ(height, 5);
    ASSERT_EQ(pixels.size(), std::size_t(7 * 5 * 4));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixel (3, 2) is (120, 120, 165, 121) and starts at byte (2 * 7 + 3) * 4 = 68.
            // Multiplying by 122 and shifting by 8 gives 57, 57 and 78. Using a + 1 leaves colours
            // unchanged at alpha 255.
            const QColor colour = image.pixelColor(x, y);
            const unsigned a = unsigned(colour.alpha());
            const std::uint8_t* pixel = pixels.data() + (y * width + x) * 4;
            const std::vector<std::uint8_t> expected = {
                std::uint8_t((unsigned(colour.red()) * (a + 1)) >> 8),
                std::uint8_t((unsigned(colour.green()) * (a + 1)) >> 8),
                std::uint8_t((unsigned(colour.blue()) * (a + 1)) >> 8), std::uint8_t(a)};
            EXPECT_EQ(std::vector<std::uint8_t>(pixel, pixel + 4), expected) << x << "," << y;
        }
    }
}

TEST(PngDecoding, RefusesAFileAboveTheDecodersAllocationLimitWhateverItsFormat)
{
    // Both ways of decoding, straight into the pixels (RGBA) and through an image of the
    // decoder's own (grey), refuse what would take more than the decoder allows.
    QImage rgba(1100, 1100, QImage::Format_RGBA8888);
    rgba.fill(QColor(10, 20, 30, 40));
    QImage grey(1100, 1100, QImage::Format_Grayscale8);
    grey.fill(QColor(90, 90, 90));
    const int limit = QImageReader::allocationLimit();
    // The limit counts megabytes. The RGBA picture needs 4,840,000 bytes, and even at one byte a
    // pixel the grey one needs 1,210,000, above the 1,048,576 allowed.
    QImageReader::setAllocationLimit(1);
    for (const QByteArray& file : {encode(rgba, "PNG"), encode(grey, "PNG")}) {
        std::vector<std::uint8_t> pixels;
        int width = 0, height = 0, channels = 0;
        EXPECT_FALSE(lumiaro::decodePremultipliedPng(
            reinterpret_cast<const unsigned char*>(file.constData()), unsigned(file.size()), pixels,
            width, height, channels));
        // A refusal must also come without the output having been sized for the whole picture.
        EXPECT_LT(pixels.size(), std::size_t(1) << 20);
    }
    // The limit is shared by the whole process, so it is put back before anything else decodes.
    QImageReader::setAllocationLimit(limit);
    // Within the limit the same file decodes.
    const QByteArray file = encode(rgba, "PNG");
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0, channels = 0;
    EXPECT_TRUE(
        lumiaro::decodePremultipliedPng(reinterpret_cast<const unsigned char*>(file.constData()),
                                        unsigned(file.size()), pixels, width, height, channels));
    EXPECT_EQ(width, 1100);
}

TEST(LAppTouchView, MapsWidgetPositionsToTheViewByTheHeight)
{
    lumiaro::LAppDelegate* delegate = lumiaro::LAppDelegate::GetInstance();
    // At 300 x 600 the centre is (150, 300) and a pixel is worth 2 / 600. So x = 100 gives -50 /
    // 300 = -0.1667, and y = 100 gives 200 / 300 = 0.6667, with y pointing up.
    delegate->SetWindowSize(300, 600);
    lumiaro::LAppTouchView view;
    view.Initialize();
    EXPECT_NEAR(view.TransformViewX(100), -0.1667f, 1e-3);
    EXPECT_NEAR(view.TransformViewY(100), 0.6667f, 1e-3);
    EXPECT_NEAR(view.TransformViewX(150), 0.0f, 1e-6);
    delegate->SetWindowSize(600, 300);
    // Initialize runs again so that the mapping follows the new size: (600 - 300) * 2 / 300 = 2.
    view.Initialize();
    EXPECT_NEAR(view.TransformViewX(600), 2.0f, 1e-5) << "both orientations scale by 2 / height";
}
