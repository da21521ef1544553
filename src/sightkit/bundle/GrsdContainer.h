#pragma once

#include "sightkit/util/Bytes.h"
#include "sightkit/util/SecureBytes.h"

#include <string>
#include <string_view>

/// The encrypted form of a bundle: "GRSD", a version byte, a nonce, AES-256-GCM ciphertext and its
/// tag. Outputs are written only on success.
namespace grsdk {

/// 64 hexadecimal digits; blanks, surrounding white space and a leading "0x" are allowed.
bool parseAesKeyHex(std::string_view text, SecureBytes* key, std::string* error);

bool decryptContainer(ByteView container, ByteView key, SecureBytes* plaintext, std::string* error);

/// Reads and decrypts a container file.
bool DecryptGcmBytes(const std::string& utf8Path, ByteView key, SecureBytes* plaintext,
                     std::string* error);

}
