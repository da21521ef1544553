#pragma once

#include "float/ball/BallOpenSpeaking.h"
#include "float/menu/SpeakingState.h"

#include <QObject>

#include <functional>

class QWidget;

namespace lumiaro {

class BallDockedSpeakers;
class BallDockedSpeech;
class BallSpeaking;
class PopupBallModel;

/// Who the ball shows speaking in the form it has: open, the effect in the input's corner runs
/// (`BallOpenSpeaking`) and shows each new frame while it is on show; docked, the effect hides and
/// the speakers beside the avatar follow (`BallDockedSpeakers`). The voice's level moves the
/// frames of the one who speaks, and of nobody else. GUI thread.
class BallShownSpeaker : public QObject {
    Q_OBJECT

public:
    /// What the speaker follows and drives; all of it outlives this.
    struct Parts {
        const PopupBallModel& model;
        BallSpeaking& speaking;
        BallDockedSpeakers& docked;
        BallDockedSpeech& speech;
        /// The open ball's effect and what it follows.
        BallOpenSpeaking::Parts open;
        /// The ball's window, repainted as the effect changes.
        QWidget& window;
    };
    /// How the ball stands now, asked when the effect needs it.
    struct Ball {
        std::function<double()> scale;
        /// Whether the pointer is near the ball, asked only when the open effect goes.
        std::function<bool()> pointerNear;
    };

    BallShownSpeaker(const Parts& parts, Ball ball, QObject* parent);

    /// Takes `state` as who speaks now; docked, the speakers fit it and the words up get their
    /// last 3 s once nobody speaks.
    void take(SpeakingState state);
    /// The form's speaking animation follows who speaks.
    void follow();
    /// The open ball's effect follows who speaks; docked, it hides.
    void followEffect();
    /// The open ball's effect takes its place in the input's corner.
    void place();
    /// The voice of `speaker` is at `level` (0..1): the frames of that speaker follow it while
    /// it is the one who speaks.
    void setLevel(SpeakingState speaker, double level);

private:
    Parts parts_;
    Ball ball_;
    BallOpenSpeaking open_;
};

}
