#pragma once

#include "float/ball/PanelSide.h"

#include <QList>

class QWidget;

namespace lumiaro {

class AvatarPanelView;
class AvatarZoom;
class BallChatInput;
class ExpandedControlPanelView;

/// Gives the ball's parts the sizes and places the layout table holds for its form at a scale:
/// the window with room for the largest avatar, the panel grown by the mini menu, the chat line
/// and the menu at the panel's foot, the avatar at its zoom (plain when docked, square in the
/// comic style open), and the avatar and the panel side by side. It only sizes and moves; what
/// shows on the parts is the ball's to follow. GUI thread.
class BallFormLayout {
public:
    struct Parts {
        QWidget& window;
        ExpandedControlPanelView& panel;
        AvatarPanelView& avatar;
        BallChatInput& chat;
        AvatarZoom& zoom;
    };

    explicit BallFormLayout(Parts parts);

    /// The window and the panel at `scale`, the largest zoom fitted to the screens of
    /// `screenHeights`, the mini menu bar scaled, and the chat line laid out; its hint follows
    /// `callMode`.
    void size(double scale, const QList<int>& screenHeights, bool callMode);
    /// The avatar's size for the form; `comic` is the comic style in the open form.
    void sizeAvatar(double scale, bool minimized, bool comic);
    /// The avatar in the middle of the window, the panel beside it on `side`.
    void place(double scale, PanelSide side);

private:
    void layOutChat(double scale, int panelHeight, bool callMode);

    Parts parts_;
};

}
