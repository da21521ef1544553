#pragma once

#include "sightkit/util/Bytes.h"

#include <string>
#include <string_view>

namespace grsdk {

/// 0 by 0 when unknown.
struct ImageSize {
    bool isKnown() const { return width > 0 && height > 0; }
    bool operator==(const ImageSize&) const = default;

    int width = 0;
    int height = 0;
};

/// The size in the first bytes of a PNG, JPEG, BMP, GIF or WebP image; nothing is decoded.
ImageSize sniffImageSize(ByteView header);
ImageSize sniffBase64ImageSize(std::string_view base64OrDataUrl);
ImageSize sniffImageFileSize(const std::string& utf8Path);

}
