/*
 * Turns a page size and a design scale into the pixel rectangles of the page's parts. It keeps no
 * state, so equal arguments give equal geometry.
 */
#include "chat/mainpage/ChatPageLayout.h"

#include "ui/style/DesignScale.h"

namespace lumiaro::chatpage {

ChatPageGeometry chatPageGeometry(QSize pageSize, double scale)
{
    using namespace design;
    const DesignScale::Scaler px(scale);
    const int width = pageSize.width();
    const int height = pageSize.height();
    ChatPageGeometry geometry;

    // The list hangs between two fixed gaps and takes the rest of the height: a page 1080 high at
    // scale 1 gives 1080 - 305 - 135 = 640.
    geometry.messageList = QRect(px(kListLeft), px(kListTop), px(kListWidth),
                                 height - px(kListBottomGap) - px(kListTop));
    geometry.fadeHeight = px(kListFadeHeight);

    const QSize input(px(kInputWidth), px(kInputHeight));
    geometry.input = QRect(
        QPoint((width - input.width()) / 2, height - input.height() - px(kInputBottomGap)), input);

    const QSize tag(px(kAiTagWidth), px(kAiTagHeight));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. At 1920 by 1080 and
    // scale 1 the input spans rows 695 to 985, so the tag starts at 1000.
    geometry.aiTag = QRect(QPoint(geometry.input.x() + (input.width() - tag.width()) / 2,
                                  geometry.input.bottom() + 1 + px(kAiTagGap)),
                           tag);

    geometry.windowButtons = QRect(width - px(kWindowButtonsRightMargin) - px(kWindowButtonsWidth),
                                   px(kBandTop), px(kWindowButtonsWidth), px(kBandHeight));
    geometry.backStrip = QPoint(px(kBackStripLeft), px(kBandTop));
    const QSize home(px(kHomeButtonWidth), px(kHomeButtonHeight));
    geometry.homeButton = QRect(
        QPoint(px(kHomeButtonLeft), px(kBandTop) + (px(kBandHeight) - home.height()) / 2), home);
    const QSize badge(px(kMailBadgeWidth), px(kMailBadgeHeight));
    geometry.mailBadge = QRect(QPoint(home.width() - badge.width(), 0), badge);
    return geometry;
}

}
