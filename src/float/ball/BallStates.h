#pragma once

namespace lumiaro {

class PlaySession;
class PopupBallModel;

/// The states the float window coordinator sets on the ball: docked for a while, in a call, at
/// play. Each change is logged before the model takes it; play is told to the session too, and
/// does not outlive the window it was started from. GUI thread.
class BallStates {
public:
    /// `model` and `session` outlive this.
    BallStates(PopupBallModel& model, PlaySession& session);

    /// Docked or open for now; the form is not remembered.
    void setMinimizedTransient(bool minimized);
    /// A call began or ended; its end takes the shown line with it.
    void setCallActive(bool active);
    /// The ball entered or left play; nothing when it is so already.
    void setGameRunning(bool running);
    /// The window closes: play started from it ends, capture and upload with it.
    void endPlayWithWindow();

private:
    PopupBallModel& model_;
    PlaySession& session_;
};

}
