#pragma once

#include <QRect>
#include <QSize>

namespace lumiaro::chatpage {

/// Where the chat page puts its parts, in design pixels of a window 1920 wide. Every length is
/// multiplied by the page's design scale and rounded half away from zero.
namespace design {
inline constexpr int kListLeft = 1240;
inline constexpr int kListTop = 135;
inline constexpr int kListWidth = 600;
/// The list ends this far above the page's bottom edge.
inline constexpr int kListBottomGap = 305;
inline constexpr int kListFadeHeight = 28;

inline constexpr int kInputWidth = 770;
inline constexpr int kInputHeight = 291;
inline constexpr int kInputBottomGap = 94;

inline constexpr int kAiTagWidth = 308;
inline constexpr int kAiTagHeight = 32;
inline constexpr int kAiTagGap = 14;

inline constexpr int kBandTop = 13;
inline constexpr int kBandHeight = 62;
inline constexpr int kWindowButtonsRightMargin = 18;
inline constexpr int kWindowButtonsWidth = 190;
inline constexpr int kBackStripLeft = 22;
inline constexpr int kHomeButtonWidth = 120;
inline constexpr int kHomeButtonHeight = 60;
inline constexpr int kHomeButtonLeft = 26;
inline constexpr int kMailBadgeWidth = 70;
inline constexpr int kMailBadgeHeight = 28;
inline constexpr int kMailBadgeFontSize = 13;
}

/// The rectangles of one layout of the page, for a page of `pageSize` at `scale`.
struct ChatPageGeometry {
    QRect messageList;
    QRect input;
    QRect aiTag;
    QRect windowButtons;
    QPoint backStrip;
    QRect homeButton;
    QRect mailBadge; ///< in the home button's coordinates
    int fadeHeight = 0;
};

ChatPageGeometry chatPageGeometry(QSize pageSize, double scale);

}
