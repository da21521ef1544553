#pragma once

#include <stdexcept>

namespace qvst {

template <typename ByteSource>
int32_t readVarint32From(ByteSource&& next)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 7) {
        const uint8_t byte = next();
        result |= static_cast<uint32_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return static_cast<int32_t>(result);
    }
    // The fifth byte still continues: a sign-extended negative value; drop its upper bytes.
    for (int i = 0; i < 5; ++i) {
        if (!(next() & 0x80))
            return static_cast<int32_t>(result);
    }
    throw std::invalid_argument("InvalidProtocolBuffer malformed varint32");
}

}
