#pragma once

#include "kvstore/AESCrypt.h"
#include "kvstore/KVHolder.h"
#include "kvstore/QVBuffer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qvst {

using KeyValueList = std::vector<std::pair<std::string, QVBuffer>>;

/// A value whose varint takes exactly `width` bytes (1 to 5); its value carries no meaning.
uint32_t randomSizeHolder(uint32_t width);

/// Turns values and lists of items into the store's wire form and back. The encoders and the
/// decoders catch every error, log it and answer an empty buffer or leave the map alone.
namespace QVCoder {

/// The varint length followed by the bytes.
QVBuffer encodeDataWithObject(const QVBuffer& data);
/// The container varint (the items' total size), then key and value of each pair, both
/// length-delimited. Pairs with an empty key are skipped.
QVBuffer encodeList(const KeyValueList& items);
/// The value of an encoded list's leading varint, and that varint's width.
std::pair<uint32_t, uint32_t> containerSize(const QVBuffer& encoded);

/// Decodes a dictionary area into positions. With `start` 0 the leading size holder is skipped;
/// otherwise decoding begins at `start`. Greedy keeps what decoded before an error; otherwise the
/// map is replaced only when everything decoded.
void decodeOneMap(PlainMap& map, const QVBuffer& input, size_t start, bool greedy);
/// The same over ciphertext; `crypter` must stand at the start of the input (or at `start`), and
/// stands at its end afterwards.
void decodeOneMap(CryptMap& map, const QVBuffer& input, AESCrypt& crypter, size_t start,
                  bool greedy);

}

}
