#pragma once

#include <cstddef>
#include <span>

namespace platform {

/// Fills `bytes` from the system's cryptographic generator. False, with `bytes` unusable, when
/// the system has none to give.
bool fillRandomBytes(std::span<std::byte> bytes);

}
