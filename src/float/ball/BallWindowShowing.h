#pragma once

#include <functional>

class QWidget;

namespace lumiaro {

class BallDesktopPresence;
class BallHoverWatch;

/// The ball's window coming up and going: shown, it floats again and is painted once more after
/// the compositor has it; hidden, it leaves the compositor an empty last frame; and nothing of it
/// ticks while it is hidden. GUI thread.
class BallWindowShowing {
public:
    struct Parts {
        QWidget& window;
        BallDesktopPresence& presence;
        BallHoverWatch& hover;
    };
    struct Links {
        /// The part of the window that takes the pointer is set again.
        std::function<void()> updateInputRegion;
        /// Whether the ball is docked, for the log.
        std::function<bool()> minimized;
    };

    /// The parts outlive this.
    BallWindowShowing(Parts parts, Links links);

    /// The window is about to hide: it is painted once with none of its children, which are left
    /// shown or hidden as they were. Nothing for a window that does not show.
    void leaveEmptyFrame();
    /// The window shows: it floats over the others again, takes its region anew and is painted,
    /// once now and once more after the events waiting while it still shows. Nothing for a
    /// window that does not show.
    void present();
    /// The window's timers run only while it shows.
    void setRunning(bool running);

private:
    void presentNow();

    Parts parts_;
    Links links_;
};

}
