#include "ui/paint/ImageDisplaySize.h"

#include "ui/style/DesignScale.h"

#include <algorithm>

namespace {

constexpr int kSmallestSide = 40;

}

QSize fitImageDisplaySize(const QSize& source, const QSize& landscapeBox, const QSize& portraitBox,
                          double scale)
{
    if (scale <= 0)
        scale = DesignScale::kScaleWithoutWindow;
    if (source.width() <= 0 || source.height() <= 0)
        return {-1, -1};
    using DesignScale::roundAway;
    const DesignScale::Scaler px(scale);
    const QSize landscape = px(landscapeBox);
    const QSize portrait = px(portraitBox);
    const double ratio = double(source.width()) / source.height();

    QSize shown = source;
    if (source.width() >= source.height()) {
        if (source.width() > landscape.width() || source.height() > landscape.height()) {
            shown = {landscape.width(), roundAway(landscape.width() / ratio)};
            if (shown.height() > landscape.height())
                shown = {roundAway(landscape.height() * ratio), landscape.height()};
        }
    } else if (source.width() > portrait.width() || source.height() > portrait.height()) {
        shown = {roundAway(portrait.height() * ratio), portrait.height()};
        if (shown.width() > portrait.width())
            shown = {portrait.width(), roundAway(portrait.width() / ratio)};
    }
    return shown.expandedTo({kSmallestSide, kSmallestSide});
}
