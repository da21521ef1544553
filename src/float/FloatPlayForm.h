#pragma once

#include <QString>

#include <functional>

namespace lumiaro {

/// The ball's form around play: while play runs it shows, docked for the time being, whatever the
/// float switch says; once play ends the user's own form returns, and with the switch off the ball
/// hides first so that its other form never flashes. GUI thread.
class FloatPlayForm {
public:
    /// What the form needs of the ball; all must be set.
    struct Ball {
        std::function<bool()> minimized;
        /// Docks or undocks the ball without storing the form for the user.
        std::function<void(bool minimized)> setMinimizedTransient;
        /// Shows or hides the ball without touching the switch.
        std::function<void(bool visible, const QString& reason)> show;
    };

    explicit FloatPlayForm(Ball ball);

    void enterPlay();
    /// `preferMinimized` is the user's stored form, `switchOn` the float switch.
    void leavePlay(bool preferMinimized, bool switchOn);

private:
    Ball m_ball;
};

}
