#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace lumiaro {

/// Whether the ball shows and in which form outside play: the user's float switch, stored for the
/// user and shown after a pause; the ball's minimize button, stored for the signed-in user; the
/// form the user left it in, brought back at sign-in; and the state that analytics names. A ball
/// still to be built counts as hidden. GUI thread.
class FloatShownState : public QObject {
    Q_OBJECT

public:
    /// The pause between the switch turned on and the ball shown.
    static constexpr std::chrono::milliseconds kShowDelay{300};

    /// What the state needs of the ball; all must be set.
    struct Ball {
        /// Builds the ball when it is still to be built; nothing after.
        std::function<void()> build;
        /// Whether the ball is still to be built.
        std::function<bool()> pending;
        /// Whether the ball is there: built and not gone since.
        std::function<bool()> exists;
        /// Shows and raises, or hides, the ball that is there.
        std::function<void(bool visible)> show;
        std::function<bool()> visible;
        std::function<bool()> minimized;
        /// Sets the form that the user chose.
        std::function<void(bool minimized)> setMinimized;
        /// Docks or undocks the ball without storing the form for the user.
        std::function<void(bool minimized)> setMinimizedTransient;
        /// Whether the ball holds an embedded mini menu bar, and the form told to it.
        std::function<bool()> hasMenuBar;
        std::function<void(bool minimized)> setMenuBarMinimized;
        /// Tells the ball's observers that its form changed.
        std::function<void(bool minimized)> announceMinimized;
        /// Whether the ball shows the current character's pet rather than its picture.
        std::function<bool()> showsPet;
    };

    /// What the state tells and asks beyond the ball; all must be set but `switchStored`.
    struct Links {
        std::function<bool()> playing;
        /// Uploads the switch once it is stored; unset, it stays on this machine.
        std::function<void(bool visible)> switchStored;
        /// At sign-in: the current character to show and to load.
        std::function<void(const QString& agentId)> characterShown;
        /// At sign-in while play runs: the ball follows play instead of the user's form.
        std::function<void()> followPlay;
        /// The minimize button was clicked towards `minimized`.
        std::function<void(bool minimized)> minimizeClicked;
        /// The state for analytics changed, for `reason`.
        std::function<void(int state, const QString& reason)> stateReported;
    };

    FloatShownState(Ball ball, Links links, QObject* parent);

    void setShowDelay(std::chrono::milliseconds delay) { show_delay_ = delay; }

    /// The float switch: stored for the user and reported, and the ball shown after the pause
    /// while the switch is still on, or hidden at once.
    void applySwitch(bool visible, const QString& reason);
    /// A show that the switch asked for is still waiting for its pause.
    bool showPending() const { return shows_pending_ > 0; }
    /// Shows and raises, or hides, the ball without touching the switch.
    void applyVisible(bool visible, const QString& reason);
    /// After the chat room came up for the signed-in user.
    void afterLogin();
    /// The ball's minimize button: the form flips and is stored for the signed-in user.
    void toggleMinimized();
    /// 0 hidden, 1 the pet, 2 the picture, 3 minimized.
    int stateType() const;
    /// Reports the state for analytics; a failing report is logged and goes no further.
    void syncStateType(const QString& reason);

signals:
    /// The switch was turned on or off.
    void switchChanged(bool visible);

private:
    /// Whether the ball is there or still to be built; false only once a built ball has gone.
    bool known() const;

    Ball ball_;
    Links links_;
    std::chrono::milliseconds show_delay_ = kShowDelay;
    int shows_pending_ = 0;
};

}
