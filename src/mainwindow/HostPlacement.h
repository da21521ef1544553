#pragma once

#include <QRect>
#include <QSize>

namespace lumiaro {

/// Where the host window opens, always at 16:9.
struct HostPlacement {
    static constexpr QSize kDefaultSize{1440, 810};
    static constexpr QSize kMinimumSize{1152, 648};
    static constexpr QSize kAspect{16, 9};

    QRect geometry;
    /// The screen is large enough for the minimum size, which resizing then keeps, at 16:9.
    bool keepsAspect = false;
};

/// The placement on `available` for the size remembered last time; a stored width or height
/// below 1 means none. Only the width is taken: the height follows from the ratio.
HostPlacement placeHostWindow(QRect available, int storedWidth, int storedHeight);

}
