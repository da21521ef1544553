#pragma once

#include <QString>

#include <functional>

namespace lumiaro {

struct PlayNotice;

/// The ball as play begins and ends: the steps it takes into play and out of it, in their order,
/// and where the play session's notices and the hint that no game runs are shown. It decides;
/// its links perform. A step that throws ends the step with a log line. GUI thread.
class FloatPlayMode {
public:
    /// What play mode needs of the float window; all must be set.
    struct Links {
        /// Builds the ball when it is still to be built; false when it cannot be.
        std::function<bool()> ballReady;
        std::function<bool()> ballMinimized;
        /// The ball and its mini menu shown in play or out of it.
        std::function<void(bool playing)> showPlaying;
        /// The game's own talk keys watched for the game in play, or no longer.
        std::function<void()> watchGameMicKeys;
        std::function<void()> unwatchGameMicKeys;
        /// The ball's form as play begins, and the user's own form as it ends.
        std::function<void()> enterPlayForm;
        std::function<void()> leavePlayForm;
        /// Whether a bound page's call is off, and its start.
        std::function<bool()> pageCallOff;
        std::function<void()> startPageCall;
        /// Tells the window's observers that the ball shows.
        std::function<void()> announceShown;
        /// Starts the full-screen watch; false when it already ran.
        std::function<bool()> startFullscreenWatch;
        std::function<void()> reportPlayBegan;
        std::function<void()> reportPlayEnded;
        /// Nobody shows speaking on the ball any more.
        std::function<void()> quietSpeech;
        /// A line of the character's on the docked ball, its speaking stopped; the chat line of the
        /// open one.
        std::function<void(const QString& text)> showMiniSpeech;
        std::function<void(const QString& text)> showChatLine;
        /// A toast over the ball, and over the chat page (with no page, on its own).
        std::function<void(const QString& text)> toastOnBall;
        std::function<void(const QString& text)> toastOnPage;
    };

    explicit FloatPlayMode(Links links);

    /// The play session began or ended: nothing happens while the ball cannot be built.
    void onPlayingChanged(bool playing);
    /// A notice of the play session; those of the page's own window are the page's to show.
    void showNotice(const PlayNotice& notice);
    /// No game runs to play: said on the ball in its form, and as a toast over the page.
    void showNoGameHint(const QString& hint);

private:
    void enterPlay();
    void leavePlay();

    Links m_links;
};

}
