#pragma once

#include "float/ball/PanelSide.h"

#include <functional>

class QWidget;

namespace lumiaro {

class AvatarPanelView;
class AvatarZoom;
class BallAgentLayout;
class BallFormLayout;
class BallFormPlace;
class BallPetView;
class BallShownPicture;
class BallWindowPlace;
class PopupBallViewModel;

/// Lays the ball's parts out again when what they depend on changes: the scale, the form (open
/// or docked), the pet style and the avatar's zoom. Each step sizes the parts, puts the avatar
/// and its panel on their side, shows the character's picture where it goes and sets the part of
/// the window that takes the pointer; the docked speakers, the speaking effect and the window's
/// showing are the ball's, told through the links at their turn. GUI thread.
class BallRelayout {
public:
    struct Parts {
        QWidget& window;
        PopupBallViewModel& viewModel;
        AvatarPanelView& avatar;
        AvatarZoom& zoom;
        BallFormLayout& form;
        BallFormPlace& formPlace;
        /// Where the open ball stood before it docked.
        BallWindowPlace& place;
        BallShownPicture& picture;
        BallPetView& pet;
        /// Whether a character's layout waits for its content.
        const BallAgentLayout& agentLayout;
    };
    struct Links {
        std::function<double()> scale;
        /// Whether the input is in the voice call's mode rather than press-to-talk.
        std::function<bool()> callMode;
        /// The docked speakers take the scale, and the words that are up are laid out again.
        std::function<void()> rescaleSpeakers;
        /// The docked form ends: its popups and bubbles go.
        std::function<void()> leaveDocked;
        /// What shows of who speaks follows the form.
        std::function<void()> followSpeaker;
        /// The docked speakers fit who speaks now.
        std::function<void()> fitSpeakers;
        std::function<void()> placeSpeakEffect;
        /// The window is presented at once, as it opens again.
        std::function<void()> present;
        /// The character's model started or stopped rendering.
        std::function<void()> renderingChanged;
        std::function<void()> updateInputRegion;
        /// The character's model is fitted to the avatar again, through the window's own step.
        std::function<void()> syncModel;
    };

    /// The parts outlive this.
    BallRelayout(Parts parts, Links links);

    /// Everything at the scale: the window and the panel with room for the largest zoom the
    /// screens allow, the avatar, the panel's side, the docked speakers and the effect.
    void layOutAtScale();
    /// The avatar's size for the form, the pet style and the zoom, and the model in it.
    void sizeAvatar();
    /// The model takes its place in the avatar at the scale and zoom.
    void fitModel();
    /// The avatar in the middle of the window and the panel beside it on `side`.
    void placeSide(PanelSide side);
    /// The avatar and the docked avatar show the character's picture.
    void showPicture();
    /// The ball docks at the screen's left edge, or opens again where it stood.
    void setMinimized(bool minimized);
    /// The model, its loading view or the picture shows as the pet style says, and the open
    /// ball is laid out for it.
    void restyle();
    /// A wheel turn of `delta` zooms the avatar of the style in use, and the open ball is laid
    /// out for the zoom. False when the zoom stays where it is.
    bool zoomBy(int delta);
    /// The window took a new size.
    void resized();

private:
    bool minimized() const;

    Parts parts_;
    Links links_;
};

}
