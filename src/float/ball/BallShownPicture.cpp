/*
 * Puts one picture on two avatars and notes in a single flag when a hidden ball had to skip either
 * of them.
 */
#include "float/ball/BallShownPicture.h"

#include "float/ball/AvatarPanelView.h"
#include "float/ball/BallDockedAvatar.h"

#include <utility>

namespace lumiaro {

BallShownPicture::BallShownPicture(AvatarPanelView& avatar, BallDockedAvatar& docked)
    : avatar_(avatar)
    , docked_(docked)
{
}

void BallShownPicture::showOnAvatar(bool shown)
{
    if (wanted(shown))
        avatar_.setSource(picture_.picture());
    else
        left_out_ = true;
}

void BallShownPicture::showOnDocked(bool shown, double scale)
{
    if (!wanted(shown))
        left_out_ = true;
    else if (!picture_.picture().isNull())
        docked_.showPicture(picture_.picture(), scale);
}

bool BallShownPicture::takeLeftOut()
{
    // The result is dropped: the call is made for the decoding it brings.
    picture_.picture();
    return std::exchange(left_out_, false);
}

}
