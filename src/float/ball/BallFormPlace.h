#pragma once

#include <QPoint>

#include <functional>

class QWidget;

namespace lumiaro {

class BallDockedAvatar;
class BallShownPicture;
class BallWindowPlace;
class PopupBallViewModel;

/// Where the ball's window stands in each form. Open, the panel goes to the side of the
/// character that has room on its screen, and the window moves no further than keeps the
/// character on it. Docked, the window moves so that the docked avatar sits at its place at the
/// screen's left edge; the avatar shows only then, on the avatar's corner that faces the panel.
/// GUI thread.
class BallFormPlace {
public:
    struct Parts {
        QWidget& window;
        PopupBallViewModel& viewModel;
        /// The panel beside the character, and the character's avatar under it.
        QWidget& panel;
        QWidget& avatar;
        BallDockedAvatar& docked;
        BallShownPicture& picture;
        BallWindowPlace& place;
    };
    struct Links {
        std::function<double()> scale;
        /// What shows of the character now (the model or the picture), if anything.
        std::function<const QWidget*()> content;
        /// The docked window moved to put its avatar at its place.
        std::function<void()> dockedMoved;
    };

    /// The parts outlive this.
    BallFormPlace(Parts parts, Links links);

    /// Where the window's top-left goes instead of `proposed` so that the character stays on the
    /// screen it would be over.
    QPoint keepingVisible(QPoint proposed) const;
    /// The open ball's panel takes the side with room on the character's screen, and the window
    /// moves back where the character left that screen. Nothing docked.
    void followScreen();
    /// The docked avatar is placed for the form and panel side and shows only docked.
    void showDocked();
    /// The docked window moves so that its avatar sits at its place, and back inside the screen's
    /// area where the avatar then sticks out of it; nothing open, or while it already moves for
    /// that.
    void pinDocked();
    /// The open window moves so that its character lies inside the screen under it, else the
    /// primary one, as after a monitor went while it was hidden; nothing docked.
    void keepOnScreen();

private:
    bool minimized() const;
    /// The docked window moves to `topLeft` and its avatar's speech follows.
    void moveDocked(QPoint topLeft);

    Parts parts_;
    Links links_;
    bool pinning_ = false;
};

}
