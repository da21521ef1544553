/*
 * Holds the compile-time sizes and offsets shared by the panel, its switch card and the style
 * buttons. Users pass them through DesignScale::Scaler, except kBackgroundLeftRadius, which goes
 * to the label as it is.
 */
#pragma once

/// Where the pet panel puts its parts, in design pixels of a window 1920 wide.
namespace lumiaro::petpanel {

inline constexpr int kPanelWidth = 450;
inline constexpr int kBackgroundLeftRadius = 8;

inline constexpr int kSwitchCardLeft = 38;
inline constexpr int kSwitchCardTop = 128;
inline constexpr int kSwitchCardWidth = 380;
inline constexpr int kSwitchCardHeight = 88;
// The strip lies at the card's lower end: 88 - 13 - 52 leaves 23 above it.
inline constexpr int kSwitchStripHeight = 52;
inline constexpr int kSwitchStripBottomGap = 13;
inline constexpr int kSwitchTextPixels = 18;

inline constexpr int kTipLeft = 75;
inline constexpr int kTipTop = 240;
inline constexpr int kTipWidth = 300;
inline constexpr int kTipHeight = 32;
inline constexpr int kTipIconSide = 22;
inline constexpr int kTipIconGap = 4;
inline constexpr int kTipTextPixels = 17;

inline constexpr int kContainerLeft = 76;
inline constexpr int kContainerTop = 268;
inline constexpr int kContainerWidth = 300;
inline constexpr int kContainerHeight = 786;
// The first button ends at 20 + 360 = 380, 40 above the second, which ends at 780 of the
// container's 786.
inline constexpr int kFirstButtonTop = 20;
inline constexpr int kSecondButtonTop = 420;

inline constexpr int kButtonWidth = 330;
inline constexpr int kButtonHeight = 360;
inline constexpr int kButtonBackgroundSide = 330;
inline constexpr int kButtonContentSide = 280;
inline constexpr int kButtonContentTop = 25;
// The picture ends at 25 + 280 = 305, and the title fills 330 to 360, the button's full height.
inline constexpr int kButtonTitleTop = 330;
inline constexpr int kButtonTitleHeight = 30;
inline constexpr int kButtonTitlePixels = 20;

}
