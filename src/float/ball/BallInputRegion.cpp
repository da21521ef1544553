/*
 * Adds up the areas of the parts that show, in the window's coordinates, and hands the sum to the
 * presence object once that takes a region.
 */
#include "float/ball/BallInputRegion.h"

#include "float/ball/AvatarPanelView.h"
#include "float/ball/BallDesktopPresence.h"

#include <QWidget>

#include <utility>

namespace lumiaro {

BallInputRegion::BallInputRegion(BallDesktopPresence& presence, Parts parts)
    : presence_(presence)
    , parts_(std::move(parts))
{
}

QRegion BallInputRegion::region() const
{
    const QWidget& window = parts_.window;
    QRegion region;
    // isVisibleTo ignores whether the window itself is shown, so the region comes out the same
    // while the window is hidden.
    if (parts_.model.isVisibleTo(&window))
        region += parts_.modelRegion();
    else if (parts_.avatar.isVisibleTo(&window))
        region += parts_.avatar.opaqueRegion().translated(parts_.avatar.pos());
    if (parts_.panel.isVisibleTo(&window))
        region += parts_.panel.geometry();
    if (parts_.dockedAvatar.isVisibleTo(&window))
        region += parts_.dockedAvatar.geometry();
    return region;
}

void BallInputRegion::update()
{
    if (!presence_.takesRegion())
        return;
    presence_.setInputRegion(region());
}

}
