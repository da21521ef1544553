#pragma once

#include <QPoint>

namespace lumiaro {

/// A press on the ball and what follows it: the window follows the pointer at the offset of
/// the press, and the release tells a click from a drag.
class BallDrag {
public:
    /// The left button went down at `global` over a window whose top-left is `windowTopLeft`.
    void press(QPoint global, QPoint windowTopLeft)
    {
        active_ = true;
        press_ = global;
        offset_ = global - windowTopLeft;
    }
    bool active() const { return active_; }
    /// Where the window's top-left goes for the pointer at `global`.
    QPoint windowAt(QPoint global) const { return global - offset_; }
    /// Ends the press: true when it moved far enough to be a drag, false for a click.
    bool release(QPoint global);

private:
    bool active_ = false;
    QPoint press_;
    QPoint offset_;
};

}
