#include "pet/render/LAppTextureManager.h"

#include <QImage>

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

}

bool decodePremultipliedPng(const unsigned char* bytes, unsigned size,
                            std::vector<std::uint8_t>& pixels, int& width, int& height,
                            int& channels)
{
    static const unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (!bytes || size < 8 || std::memcmp(bytes, kSignature, 8) != 0)
        return false;
    QImage image;
    if (!image.loadFromData(bytes, int(size), "PNG"))
        return false;
    channels = fileChannels(bytes, size);
    image = image.convertToFormat(QImage::Format_RGBA8888);
    width = image.width();
    height = image.height();
    pixels.resize(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = image.constScanLine(y);
        std::uint8_t* out = pixels.data() + std::size_t(y) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            const unsigned a = in[3];
            out[0] = std::uint8_t((in[0] * (a + 1)) >> 8);
            out[1] = std::uint8_t((in[1] * (a + 1)) >> 8);
            out[2] = std::uint8_t((in[2] * (a + 1)) >> 8);
            out[3] = std::uint8_t(a);
        }
    }
    return true;
}

}
