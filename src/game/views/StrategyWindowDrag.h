#pragma once

#include <QPoint>

namespace lumiaro {

/// A move of the strategy window by its drag handle, from the press to the release: the window
/// keeps the pointer where it was grabbed, or near its top centre once it left full screen.
/// Global coordinates.
class StrategyWindowDrag {
public:
    /// How far below its top edge the window keeps the pointer after leaving full screen.
    static constexpr int kRestoredGrabY = 36;

    /// The press at `cursor` on the window whose frame's top-left is `frameTopLeft`.
    void begin(QPoint cursor, QPoint frameTopLeft);
    /// The window left full screen (or maximized) during the drag and is now `width` wide.
    void restored(int width);
    void end() { m_active = false; }
    bool active() const { return m_active; }

    /// Where the window goes with the pointer at `cursor`, before it is kept on its screen.
    QPoint target(QPoint cursor) const { return cursor - m_offset; }

private:
    QPoint m_offset;
    bool m_active = false;
};

}
