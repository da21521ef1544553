/*
 * Passes state changes on to the model, and play to the session as well. The log lines read the
 * old value from the model, so they have to come before it is set.
 */
#include "float/ball/BallStates.h"

#include "core/log/Log.h"
#include "float/ball/PopupBallModel.h"
#include "game/PlaySession.h"

namespace lumiaro {

namespace {

constexpr char kTag[] = "FloatWindow";

}

BallStates::BallStates(PopupBallModel& model, PlaySession& session)
    : model_(model)
    , session_(session)
{
}

void BallStates::setMinimizedTransient(bool minimized)
{
    const auto form = [](bool value) { return value ? "最小化" : "正常"; };
    writeLog(LogInfo, kTag, "setMinimizedTransient: %s → %s (no persist)", form(model_.minimized()),
             form(minimized));
    model_.setMinimized(minimized);
}

void BallStates::setCallActive(bool active)
{
    const auto form = [](bool value) { return value ? "通话中" : "空闲"; };
    writeLog(LogInfo, kTag, "setCallActive: %s → %s", form(model_.callActive()), form(active));
    model_.setCallActive(active);
    // Runs for each call with false, even when no call was active; a text already empty is not set
    // again.
    if (!active && !model_.chatText().isEmpty())
        model_.setChatText(QString());
}

void BallStates::setGameRunning(bool running)
{
    // A call that only repeats the model's state ends here and does not reach the session.
    if (model_.gameRunning() == running)
        return;
    const auto form = [](bool value) { return value ? "陪玩中" : "非陪玩"; };
    writeLog(LogInfo, kTag, "setGameRunning: %s → %s", form(model_.gameRunning()), form(running));
    model_.setGameRunning(running);
    // The session's own flag follows; it is already in step when the session itself started
    // or ended the play.
    session_.setPlaying(running, PlayOrigin::Ball);
}

void BallStates::endPlayWithWindow()
{
    if (!model_.gameRunning())
        return;
    // Cleared before the session stops, so that a setGameRunning(false) arriving during the stop
    // would return at its first check.
    model_.setGameRunning(false);
    session_.stop(PlayOrigin::WindowClosed);
}

}
