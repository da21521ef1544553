#pragma once

#include "float/ball/BallPicture.h"

namespace lumiaro {

class AvatarPanelView;
class BallDockedAvatar;

/// The character's picture where the ball shows it, on its avatar and on its docked avatar: the
/// built-in one chosen for the character, or the downloaded one in its place. A hidden ball
/// leaves a picture that is not decoded yet out, and takes it in once it shows. GUI thread.
class BallShownPicture {
public:
    /// `avatar` and `docked` outlive this.
    BallShownPicture(AvatarPanelView& avatar, BallDockedAvatar& docked);

    BallPicture& picture() { return picture_; }
    const BallPicture& picture() const { return picture_; }

    /// The avatar shows the picture, unless the ball is hidden (`shown` false) and the picture
    /// is not decoded yet.
    void showOnAvatar(bool shown);
    /// The same for the docked avatar at `scale`; a null picture leaves it as it is.
    void showOnDocked(bool shown, double scale);
    /// The ball shows: the picture is decoded. True when an avatar was left without it.
    bool takeLeftOut();

private:
    bool wanted(bool shown) const { return !picture_.pending() || shown; }

    BallPicture picture_;
    AvatarPanelView& avatar_;
    BallDockedAvatar& docked_;
    bool left_out_ = false;
};

}
