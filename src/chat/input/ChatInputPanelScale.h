#pragma once

class QWidget;

namespace lumiaro {

/// The chat input panel is drawn for a box of 770 × 291 design pixels.
inline constexpr double kChatInputDesignWidth = 770.0;
inline constexpr double kChatInputDesignHeight = 291.0;

/// The window's design scale, but never more than what lets a sized `widget` hold the design box:
/// the smallest of the three ratios. GUI thread only.
double chatInputPanelScale(const QWidget* widget);

}
