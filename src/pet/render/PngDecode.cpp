#include "pet/render/LAppTextureManager.h"

#include <QImage>

#include <cstring>

namespace lumiaro {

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
    channels = image.hasAlphaChannel() ? 4 : (image.isGrayscale() ? 1 : 3);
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
