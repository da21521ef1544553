#include "sightkit/pipeline/ImageSize.h"

#include "sightkit/util/Base64.h"
#include "sightkit/util/Files.h"

#include <cstdlib>
#include <fstream>
#include <utility>

namespace grsdk {
namespace {

constexpr std::size_t kMinHeaderSize = 16;
constexpr std::size_t kBase64HeaderSize = 256;
constexpr std::size_t kFileHeaderSize = 512;

ImageSize checked(std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0 || !std::in_range<int>(width) || !std::in_range<int>(height))
        return {};
    return {static_cast<int>(width), static_cast<int>(height)};
}

ImageSize pngSize(ByteView data)
{
    if (data.size() < 24 || !hasTextAt(data, 12, "IHDR"))
        return {};
    return checked(bigEndian(data, 16, 4), bigEndian(data, 20, 4));
}

namespace jpeg {

constexpr std::uint8_t kMarkerPrefix = 0xFF;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::size_t kFrameHeaderSize = 9;

bool hasNoLength(std::uint8_t marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

bool startsFrame(std::uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

ImageSize size(ByteView data)
{
    for (std::size_t at = 2; holds(data, at, kFrameHeaderSize);) {
        const std::uint8_t marker = data[at + 1];
        if (data[at] != kMarkerPrefix || marker == kMarkerPrefix) {
            ++at;
            continue;
        }
        if (hasNoLength(marker)) {
            at += 2;
            continue;
        }
        const std::size_t length = bigEndian(data, at + 2, 2);
        if (marker == kEndOfImage || marker == kStartOfScan || length < 2
            || !holds(data, at + 2, length)) {
            break;
        }
        if (startsFrame(marker))
            return checked(bigEndian(data, at + 7, 2), bigEndian(data, at + 5, 2));
        at += 2 + length;
    }
    return {};
}

}

ImageSize bmpSize(ByteView data)
{
    if (data.size() < 26)
        return {};
    // A top-down bitmap has a negative height.
    const std::int64_t height = static_cast<std::int32_t>(littleEndian(data, 22, 4));
    return checked(littleEndian(data, 18, 4), std::abs(height));
}

ImageSize webpSize(ByteView data)
{
    constexpr std::uint32_t low14Bits = 0x3FFF;
    if (data.size() < 30)
        return {};
    if (hasTextAt(data, 12, "VP8X"))
        return checked(littleEndian(data, 24, 3) + 1, littleEndian(data, 27, 3) + 1);
    if (hasTextAt(data, 12, "VP8L")) {
        const std::uint32_t bits = littleEndian(data, 21, 4);
        return checked((bits & low14Bits) + 1, (bits >> 14 & low14Bits) + 1);
    }
    if (hasTextAt(data, 12, "VP8 "))
        return checked(littleEndian(data, 26, 2) & low14Bits,
                       littleEndian(data, 28, 2) & low14Bits);
    return {};
}

}

ImageSize sniffImageSize(ByteView header)
{
    if (header.size() < kMinHeaderSize)
        return {};
    if (hasTextAt(header, 0, "\x89PNG"))
        return pngSize(header);
    if (hasTextAt(header, 0, "\xFF\xD8"))
        return jpeg::size(header);
    if (hasTextAt(header, 0, "BM"))
        return bmpSize(header);
    if (hasTextAt(header, 0, "GIF"))
        return checked(littleEndian(header, 6, 2), littleEndian(header, 8, 2));
    if (hasTextAt(header, 0, "RIFF") && hasTextAt(header, 8, "WEBP"))
        return webpSize(header);
    return {};
}

ImageSize sniffBase64ImageSize(std::string_view base64OrDataUrl)
{
    return sniffImageSize(decodeBase64Prefix(base64OrDataUrl, kBase64HeaderSize));
}

ImageSize sniffImageFileSize(const std::string& utf8Path)
{
    char header[kFileHeaderSize];
    std::ifstream file(pathFromUtf8(utf8Path), std::ios::binary);
    file.read(header, sizeof header);
    return sniffImageSize(asBytes({header, static_cast<std::size_t>(file.gcount())}));
}

}
