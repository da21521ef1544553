/*
 * Keeps the open ball's chat panel and speaking effect in step with who speaks. follow asks the
 * speak effect what to show for the current speaking state: an answer opens the chat panel and
 * runs the frames, no answer closes it and stops them. place only moves the effect, without
 * choosing frames again.
 */
#include "float/ball/BallOpenSpeaking.h"

#include "float/ball/BallRemotePictures.h"
#include "float/ball/BallSpeakEffect.h"
#include "float/ball/BallSpeakEffectView.h"
#include "float/ball/BallSpeaking.h"
#include "float/ball/PopupBallViewModel.h"
#include "ui/animation/FrameAnimationController.h"

#include <QWidget>

#include <optional>

namespace lumiaro {

BallOpenSpeaking::BallOpenSpeaking(const Parts& parts)
    : parts_(parts)
{
}

void BallOpenSpeaking::follow(double scale, const QString& agentId,
                              const std::function<bool()>& pointerNear)
{
    const std::optional<SpeakingState> shown = parts_.effect.shown(parts_.speaking.state());
    if (!shown) {
        parts_.viewModel.hideMiniChatPanel();
        if (pointerNear())
            parts_.viewModel.showButtonPanel();
        else
            parts_.viewModel.hideButtonPanel();
        // The frames are stopped as well as hidden, so no animation runs unseen.
        parts_.view.frames()->stop();
        parts_.view.hide();
        return;
    }
    parts_.viewModel.showMiniChatPanel();
    // Until downloaded frames are ready an empty list goes along, beside the paths of the built-in
    // ones.
    const bool downloaded = parts_.pictures.framesReady(false);
    parts_.view.show(*shown, downloaded ? parts_.pictures.frames(false) : QList<QPixmap>(),
                     speakFramePathsOf(*shown, false, agentId), parts_.input.geometry(), scale);
}

void BallOpenSpeaking::place(double scale)
{
    parts_.view.place(parts_.input.geometry(), scale);
}

}
