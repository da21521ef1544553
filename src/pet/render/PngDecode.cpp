#include "pet/render/LAppTextureManager.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstring>

namespace lumiaro {

namespace {

std::uint32_t bigEndian32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

/// The channels the file itself stores, from its header's colour type; a transparency chunk
/// before the image data adds an alpha channel. 0 when the header cannot be read.
int fileChannels(const unsigned char* bytes, unsigned size)
{
    constexpr unsigned kHeaderEnd = 8 + 8 + 13;
    if (size < kHeaderEnd || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return 0;
    int channels = 0;
    switch (bytes[8 + 8 + 9]) {
    case 0:
        channels = 1;
        break;
    case 2:
    case 3:
        channels = 3;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        return 0;
    }
    for (std::size_t at = 8; at + 8 <= size;) {
        const std::uint32_t length = bigEndian32(bytes + at);
        const unsigned char* type = bytes + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "tRNS", 4) == 0)
            return channels + 1;
        at += std::size_t(length) + 12;
    }
    return channels;
}

/// Turns 32-bit pixels, `0xAARRGGBB` words as Qt keeps them, into premultiplied RGBA bytes in
/// the same place.
void premultiplyInPlace(std::uint8_t* pixels, std::size_t count)
{
    for (std::uint8_t* at = pixels; at != pixels + count * 4; at += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, at, 4);
        const unsigned a = word >> 24;
        at[0] = std::uint8_t((((word >> 16) & 0xFF) * (a + 1)) >> 8);
        at[1] = std::uint8_t((((word >> 8) & 0xFF) * (a + 1)) >> 8);
        at[2] = std::uint8_t(((word & 0xFF) * (a + 1)) >> 8);
        at[3] = std::uint8_t(a);
    }
}

/// Decodes straight into `pixels` when the decoder gives 32-bit pixels, as it does for 8-bit RGB
/// and RGBA files: a large texture then takes its memory once. False when it cannot.
bool decodeInPlace(const QByteArray& file, std::vector<std::uint8_t>& pixels, int& width,
                   int& height)
{
    QByteArray data = file;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    if (size.isEmpty() || (format != QImage::Format_ARGB32 && format != QImage::Format_RGB32))
        return false;
    const std::size_t count = std::size_t(size.width()) * std::size_t(size.height());
    // The decoder refuses an image above its allocation limit only when it allocates one itself;
    // a header that claims a huge size must not get a buffer of ours instead.
    const int limitMiB = QImageReader::allocationLimit();
    if (limitMiB > 0 && count * 4 > std::size_t(limitMiB) << 20)
        return false;
    pixels.resize(count * 4);
    QImage target(pixels.data(), size.width(), size.height(), size.width() * 4, format);
    // The decoder writes into an image of the size and format it would make; another one it
    // would replace, and then the pixels are not where they must be.
    if (!reader.read(&target) || target.constBits() != pixels.data())
        return false;
    premultiplyInPlace(pixels.data(), count);
    width = size.width();
    height = size.height();
    return true;
}

}

bool decodePremultipliedPng(const unsigned char* bytes, unsigned size,
                            std::vector<std::uint8_t>& pixels, int& width, int& height,
                            int& channels)
{
    static const unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (!bytes || size < 8 || std::memcmp(bytes, kSignature, 8) != 0)
        return false;
    const QByteArray file =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), int(size));
    if (decodeInPlace(file, pixels, width, height)) {
        channels = fileChannels(bytes, size);
        return true;
    }
    // Grey, palette and 16-bit files come out of the decoder in formats of their own.
    QImage image;
    if (!image.loadFromData(bytes, int(size), "PNG"))
        return false;
    channels = fileChannels(bytes, size);
    image = image.convertToFormat(QImage::Format_ARGB32);
    width = image.width();
    height = image.height();
    pixels.resize(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + std::size_t(y) * std::size_t(width) * 4, image.constScanLine(y),
                    std::size_t(width) * 4);
    premultiplyInPlace(pixels.data(), std::size_t(width) * std::size_t(height));
    return true;
}

}
