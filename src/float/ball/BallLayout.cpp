/*
 * Turns the table of design pixels into sizes and rectangles at one scale, using nothing but the
 * scale and the arguments. Each value is rounded on its own before it is added, so the sums agree
 * with the sizes the parts were given.
 */
#include "float/ball/BallLayout.h"

#include <algorithm>
#include <cmath>

namespace lumiaro {

int BallLayout::scaled(double design) const
{
    return int(std::lround(design * scale_));
}

QSize BallLayout::panel(int menuHeight) const
{
    return {scaled(kPanelWidth), scaled(kPanelHeight) + menuHeight};
}

QSize BallLayout::window(double maxZoom, QSize panel) const
{
    // The avatar stays centred, so both sides need room for the panel. At scale 1 with zoom 2 and
    // a panel of 340 by 168, this is 540 + 6 + 680 = 1226 wide and 1080 tall.
    return {scaled(kAvatarWidth * maxZoom) + 2 * scaled(kGap) + 2 * panel.width(),
            std::max(panel.height(), scaled(kAvatarHeight * maxZoom))};
}

QSize BallLayout::avatar(double zoom, bool comic) const
{
    if (comic)
        return {scaled(kComicSide * zoom), scaled(kComicSide * zoom)};
    return {scaled(kAvatarWidth * zoom), scaled(kAvatarHeight * zoom)};
}

BallLayout::Placement BallLayout::place(QSize window, QSize avatar, QSize panel,
                                        PanelSide side) const
{
    const int gap = scaled(kGap);
    const int x0 = (window.width() - avatar.width()) / 2;
    // In that window an avatar 270 wide starts at 478; the panel then starts at 751 on the right
    // or at 135 on the left.
    const int panelX =
        side == PanelSide::Right ? x0 + avatar.width() + gap : x0 - gap - panel.width();
    return {{x0, (window.height() - avatar.height()) / 2},
            {panelX, (window.height() - panel.height()) / 2}};
}

QRect BallLayout::miniAvatar(const QRect& avatar, PanelSide side) const
{
    const int size = scaled(kMiniAvatar);
    const int x = avatar.x() + (side == PanelSide::Right ? avatar.width() - size : 0);
    return {x, avatar.y(), size, size};
}

BallLayout::Chat BallLayout::chat(int panelHeight, int menuHeight) const
{
    // Measured up from the panel's foot. At scale 1 with a menu 40 tall the panel is 208, so the
    // input starts at 98, the menu at 98 - 40 - 16 = 42 and the send button at 126 + 40 - 8 = 158.
    const int top = panelHeight - scaled(kInputMargin) - scaled(kInputHeight);
    return {
        QRect(scaled(kInputMargin), top, scaled(kInputWidth), scaled(kInputHeight)),
        QPoint(0, top - menuHeight - scaled(kMenuGap)),
        QRect(scaled(kSendX), scaled(kSendY) + menuHeight - scaled(kSendLift), kSendSize,
              kSendSize),
    };
}

QRect BallLayout::speakEffect(const QRect& input) const
{
    // The last pixel row of the effect, hence the - 1 here and the + 1 below: an input at y 98,
    // 100 tall, gives 189 at scale 1, and the effect starts at 166.
    const int bottom = input.y() + input.height() - 1 - scaled(kEffectBottom);
    return {input.x() + scaled(kEffectLeft), bottom - kEffectHeight + 1, kEffectWidth,
            kEffectHeight};
}

}
