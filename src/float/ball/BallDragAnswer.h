#pragma once

#include <QPoint>
#include <QString>

#include <functional>

class QWidget;

namespace lumiaro {

class BallDesktopPresence;
class BallPointer;
class BallHoverWatch;
class BallWindowPlace;
class PopupBallModel;

/// What the ball does as the pointer holds, drags and lets go of it: held, the cursor closes and
/// the pointer is not looked at; dragged, the window follows as far as keeps the character on its
/// screen; let go, the window floats over the others again, the open ball's panel takes its side
/// anew, and a drag of the open ball is stored for the character, else the press was a click.
/// GUI thread.
class BallDragAnswer {
public:
    struct Parts {
        QWidget& window;
        const PopupBallModel& model;
        BallHoverWatch& hover;
        BallDesktopPresence& presence;
        const BallWindowPlace& place;
    };
    struct Links {
        /// Where the window's top-left goes instead of `proposed` to keep the character shown.
        std::function<QPoint(QPoint proposed)> keepingVisible;
        /// The open ball's panel takes the side with room on the screen.
        std::function<void()> followScreen;
        std::function<QString()> agentId;
        /// The press was a click.
        std::function<void()> clicked;
        /// The open ball was dragged to a place now stored.
        std::function<void()> moved;
    };

    /// The parts outlive this.
    BallDragAnswer(Parts parts, Links links);

    /// Answers `pointer`'s grab, drag and release from now on, for as long as the window lives.
    void answer(BallPointer& pointer);

    void grab();
    void follow(QPoint topLeft);
    void release(bool dragged);

private:
    Parts parts_;
    Links links_;
};

}
