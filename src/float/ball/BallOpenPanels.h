#pragma once

#include <QPoint>

#include <functional>

class QWidget;

namespace lumiaro {

class BallDesktopPresence;
class BallPointer;
class BallSpeakEffect;
class BallSpeaking;
class ExpandedControlPanelView;
class PopupBallViewModel;

/// The open ball's two parts, the character's avatar and the panel beside it, shown as the view
/// model asks. The panel comes as the pointer comes near the character or the panel and goes as
/// it leaves, unless the user drags the ball, types into its active window, speaks or reads a
/// shown line; it goes while the avatar is zoomed and in the docked form. GUI thread.
class BallOpenPanels {
public:
    struct Parts {
        QWidget& window;
        PopupBallViewModel& viewModel;
        ExpandedControlPanelView& panel;
        QWidget& avatar;
        /// What holds the panel open while the pointer is away.
        const BallPointer& pointer;
        const BallSpeakEffect& effect;
        const BallSpeaking& speaking;
        const BallDesktopPresence& presence;
    };
    struct Links {
        std::function<double()> scale;
        /// What shows of the character now (the model or the picture), if anything.
        std::function<const QWidget*()> content;
        /// Whether the character's model shows: it moves, and what of it takes clicks with it.
        std::function<bool()> modelShown;
        /// Whether the avatar's zoom was turned a moment ago.
        std::function<bool()> zooming;
        /// Whether `cursor` is within `margin` of a popup of the panel's menu.
        std::function<bool(QPoint cursor, int margin)> popupHovered;
        /// The part of the window that takes the pointer is set again.
        std::function<void()> updateInputRegion;
        /// The avatar shows again: what shows on it follows the pet style.
        std::function<void()> avatarShown;
    };

    /// The parts outlive this.
    BallOpenPanels(Parts parts, Links links);

    /// The panel shows or goes; it never shows docked, and takes the keyboard focus with it.
    void showPanel(bool visible);
    /// The avatar shows, raised over the rest, or goes.
    void showAvatar(bool visible);
    /// Whether the pointer is within 25 px (at the scale) of the character, of the shown panel or
    /// of a popup of its menu.
    bool pointerNear() const;
    /// Looks where the pointer is now, and shows the panel or lets it go accordingly.
    void followPointer();

private:
    /// Whether something but the pointer holds the panel open.
    bool held() const;

    Parts parts_;
    Links links_;
};

}
