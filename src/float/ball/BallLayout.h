#pragma once

#include "float/ball/PanelSide.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace lumiaro {

/// Where the ball's parts go, from the sizes they have now: the avatar and its panel side by side
/// in the middle of the window, the chat input and its send button at the panel's foot with the
/// mini menu above them, the speaking effect in the input's corner and the docked avatar on the
/// avatar's outer corner. The table holds design pixels; `scale` turns them into the screen's.
class BallLayout {
public:
    static constexpr int kPanelWidth = 340;
    static constexpr int kPanelHeight = 168;
    static constexpr int kAvatarWidth = 270;
    static constexpr int kAvatarHeight = 540;
    /// The square of the comic style's avatar.
    static constexpr int kComicSide = 210;
    /// Between the avatar and the panel.
    static constexpr int kGap = 3;
    static constexpr int kMiniAvatar = 50;
    /// The docked avatar's place on the screen: in from the left edge, and raised above two
    /// thirds of the height.
    static constexpr int kMiniLeft = 16;
    static constexpr int kMiniRaise = 100;
    /// The chat input's margin from the panel's left and bottom edges, and its size.
    static constexpr int kInputMargin = 10;
    static constexpr int kInputWidth = 320;
    static constexpr int kInputHeight = 100;
    /// Between the mini menu's foot and the input.
    static constexpr int kMenuGap = 16;
    /// Where the mini menu goes as it is built, before the first layout.
    static constexpr int kMenuLeft = 10;
    static constexpr int kMenuTop = 6;
    /// The send button: its place below a menu-less panel's top, lifted a little; its size is
    /// not scaled.
    static constexpr int kSendX = 298;
    static constexpr int kSendY = 126;
    static constexpr int kSendLift = 8;
    static constexpr int kSendSize = 24;
    /// The speaking effect sits in the input's lower left corner; its size is not scaled.
    static constexpr int kEffectLeft = 10;
    static constexpr int kEffectBottom = 8;
    static constexpr int kEffectWidth = 64;
    static constexpr int kEffectHeight = 24;

    explicit BallLayout(double scale = 1.0)
        : scale_(scale)
    {
    }

    double scale() const { return scale_; }
    /// `design` pixels at this scale, rounded.
    int scaled(double design) const;

    /// The panel grows by the mini menu above the input, so that the menu's play strip stays
    /// clear of the input however tall the menu is.
    QSize panel(int menuHeight) const;
    /// Room for the largest avatar with a panel on either side of it.
    QSize window(double maxZoom, QSize panel) const;
    QSize avatar(double zoom, bool comic) const;

    struct Placement {
        QPoint avatar;
        QPoint panel;
    };
    /// The avatar centred in `window`, the panel beside it on `side`, both centred vertically.
    Placement place(QSize window, QSize avatar, QSize panel, PanelSide side) const;
    /// The docked avatar: a square on the top corner of `avatar` that faces `side`.
    QRect miniAvatar(const QRect& avatar, PanelSide side) const;

    struct Chat {
        QRect input;
        /// The mini menu's top-left, above the input.
        QPoint menu;
        QRect send;
    };
    /// The input, the menu and the send button in a panel of `panelHeight` whose menu is
    /// `menuHeight` tall (0 without one).
    Chat chat(int panelHeight, int menuHeight) const;
    /// The speaking effect in the lower left corner of `input` as it is shown.
    QRect speakEffect(const QRect& input) const;

private:
    double scale_;
};

}
