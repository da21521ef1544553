#pragma once

#include <QObject>

#include <functional>

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}

class FullscreenWindowDetector;
class PlaySession;

/// Watches whether the played game holds the screen in full screen, and keeps the ball out of its
/// way: hidden while the game is full screen, back once it is not (when the switch or play still
/// wants it). Remembers the last confirmed state until the watch stops. GUI thread.
class FloatFullscreenWatch : public QObject {
    Q_OBJECT

public:
    /// What the watch needs of the ball; all must be set.
    struct Ball {
        /// Builds the ball when it is not yet; false when it cannot be.
        std::function<bool()> ready;
        /// Hides the ball and its mini menu without touching the switch.
        std::function<void()> hide;
        std::function<void()> reportFullScreen;
        /// The ball should come back after full screen: its switch is on or play runs.
        std::function<bool()> restoreWanted;
        /// Shows the ball without touching the switch.
        std::function<void()> show;
    };

    /// Follows the game that `play` plays; `play` must outlive it.
    FloatFullscreenWatch(const buddy::BuddyPlayStatus& play, Ball ball, QObject* parent = nullptr);

    FullscreenWindowDetector* detector() const { return m_detector; }
    /// Starts the detector; false when it runs already.
    bool start();
    /// Stops the detector and forgets the confirmed state; false when it was not running.
    bool stop();
    /// Stops the detector whether it runs or not, as the float window goes; the ball is left
    /// as it is.
    void halt();
    /// Finds the played game's own window as the detector watches, and hands each new one to
    /// `session` for its capture; `session` must outlive the watch.
    void followGameWindows(PlaySession& session);
    /// The last full-screen state the detector confirmed while watching.
    bool confirmed() const { return m_confirmed; }

    /// The detector confirmed a change; whoever owns the watch connects the detector's
    /// `fullscreenWindowChanged` to its own entry point, which hands it on here.
    void onFullscreenWindowChanged(bool fullscreen);

private:
    FullscreenWindowDetector* m_detector = nullptr;
    Ball m_ball;
    bool m_confirmed = false;
};

}
