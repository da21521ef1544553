#pragma once

#include <QRegion>

#include <functional>

class QWidget;

namespace lumiaro {

class AvatarPanelView;
class BallDesktopPresence;

/// What of the ball's window takes the pointer: each of its parts while it shows in the window,
/// the model where it is drawn, else the avatar's opaque pixels; everywhere else the pointer
/// reaches what lies below. GUI thread.
class BallInputRegion {
public:
    /// The parts, children of `window`; all of them outlive this.
    struct Parts {
        const QWidget& window;
        /// The model, which takes the pointer where `modelRegion` says it is drawn, in the
        /// window's coordinates.
        const QWidget& model;
        std::function<QRegion()> modelRegion;
        /// The avatar, which takes the pointer on its opaque pixels while the model does not show.
        const AvatarPanelView& avatar;
        const QWidget& panel;
        const QWidget& dockedAvatar;
    };

    /// The region goes to `presence`, which outlives this.
    BallInputRegion(BallDesktopPresence& presence, Parts parts);

    /// The region of the parts that show now, in the window's coordinates.
    QRegion region() const;
    /// The window takes the pointer within `region`; before its first showing it has no region
    /// to take, and nothing is worked out.
    void update();

private:
    BallDesktopPresence& presence_;
    Parts parts_;
};

}
