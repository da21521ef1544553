#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

/// One SHA-256 computation, fed in pieces. A failure at any step gives an empty result, never an
/// exception.
class Sha256Hasher {
public:
    Sha256Hasher();
    Sha256Hasher(const Sha256Hasher&) = delete;
    Sha256Hasher& operator=(const Sha256Hasher&) = delete;
    ~Sha256Hasher();

    /// False when the computation has failed; later feeds and the result fail too.
    bool feed(std::span<const std::byte> bytes);
    bool feed(std::string_view bytes) { return feed(std::as_bytes(std::span(bytes))); }
    /// The digest as 64 lower-case hexadecimal digits, high nibble first; empty after a failure.
    /// The hasher is spent afterwards.
    std::string finishHex();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

/// The digest of `bytes` as `Sha256Hasher::finishHex` gives it.
std::string sha256Hex(std::string_view bytes);

}
