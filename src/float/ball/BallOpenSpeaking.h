#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace lumiaro {

class BallRemotePictures;
class BallSpeakEffect;
class BallSpeakEffectView;
class BallSpeaking;
class PopupBallViewModel;

/// Who the open ball shows speaking: the effect in the input's corner runs the frames of the
/// speaker that the speak effect names, the character's downloaded ones first, and holds the
/// chat panel open; with nobody to show, the panel keeps only its buttons while the pointer is
/// near, and the effect and its frames stop. GUI thread.
class BallOpenSpeaking {
public:
    /// What the effect follows and drives; all of it outlives this.
    struct Parts {
        PopupBallViewModel& viewModel;
        const BallSpeaking& speaking;
        const BallSpeakEffect& effect;
        BallSpeakEffectView& view;
        const BallRemotePictures& pictures;
        /// The chat input, in whose corner the effect sits.
        const QWidget& input;
    };

    explicit BallOpenSpeaking(const Parts& parts);

    /// The effect follows who speaks at `scale`, with the built-in frames of the character
    /// `agentId`; `pointerNear` is asked only when the effect goes.
    void follow(double scale, const QString& agentId, const std::function<bool()>& pointerNear);
    /// The effect takes its place in the input's corner at `scale`.
    void place(double scale);

private:
    Parts parts_;
};

}
