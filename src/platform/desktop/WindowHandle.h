#pragma once

#include <cstdint>

namespace platform {

/// A top-level window of any program on the desktop, as the window system names it.
enum class WindowHandle : std::uint64_t { none = 0 };

}
