#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// Sealing of log files to a public key, so that only the holder of the private key reads them.
/// The file format is described in docs/logging.md.
namespace Trovik {

inline constexpr std::size_t kPublicKeySize = 65; ///< An uncompressed P-256 point.
inline constexpr std::size_t kPublicKeyHexSize = 2 * kPublicKeySize;
inline constexpr std::size_t kKeyHashSize = 32;
inline constexpr std::size_t kFileHeaderSize = 8 + kKeyHashSize + kPublicKeySize;
inline constexpr std::size_t kRecordOverhead = 4 + 12 + 16; ///< Length, nonce and tag.

using PublicKey = std::array<std::uint8_t, kPublicKeySize>;
using KeyHash = std::array<std::uint8_t, kKeyHashSize>;

/// The public key in its text form: 130 hexadecimal digits of a point on P-256. Empty when the
/// text is not one.
std::optional<PublicKey> parsePublicKey(std::string_view hex);

KeyHash publicKeyHash(const PublicKey& key);
std::string toHex(std::span<const std::uint8_t> bytes);

/// A fresh key pair as hexadecimal texts: the private scalar (64 digits) and the public point.
struct KeyPair {
    std::string privateKeyHex;
    std::string publicKeyHex;
};
KeyPair generateKeyPair();

/// Seals the records of one file. Each file gets its own ephemeral key and so its own AES key.
class LogSealer {
public:
    /// Throws std::runtime_error when the system's cryptography fails.
    explicit LogSealer(const PublicKey& recipient);
    ~LogSealer();
    LogSealer(const LogSealer&) = delete;
    LogSealer& operator=(const LogSealer&) = delete;

    /// The header that starts the file.
    std::span<const std::uint8_t> header() const { return m_header; }

    /// Appends one sealed record of `plain` to `out`; false when the cipher failed.
    bool seal(std::span<const char> plain, std::vector<std::uint8_t>& out);

private:
    std::array<std::uint8_t, kFileHeaderSize> m_header{};
    std::array<std::uint8_t, 32> m_key{};
    std::uint64_t m_counter = 0;
    struct Cipher;
    Cipher* m_cipher = nullptr;
};

/// Reads a sealed file back. A record cut short by a crash ends the text; a damaged or forged
/// record is an error.
struct OpenedLog {
    std::string text;
    bool complete = true; ///< False when the file ended inside a record.
};
std::optional<OpenedLog> openSealedLog(std::span<const std::uint8_t> file,
                                       std::string_view privateKeyHex,
                                       std::string* error = nullptr);

bool isSealedLog(std::span<const std::uint8_t> file);

}
