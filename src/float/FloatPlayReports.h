#pragma once

#include <QString>

#include <functional>

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}

class FloatAnalyticsReporter;
class FloatFullscreenWatch;

/// The float window's reports around play: the once-per-play ones as play begins (the full-screen
/// one only while the game holds the screen), again for a new character during play, and the end
/// of play as it ends, when the once-per-play ones are forgotten. GUI thread.
class FloatPlayReports {
public:
    /// What the reports need besides the reporter; both must be set.
    struct Links {
        /// Whether the played game's window was last seen full screen, before any confirmation.
        std::function<bool()> rawFullscreen;
        /// Reports the start of play to the bound page's room, or says there is none.
        std::function<void()> reportPlayStart;
    };

    /// `reporter`, `play` and `watch` outlive the reports.
    FloatPlayReports(FloatAnalyticsReporter& reporter, const buddy::BuddyPlayStatus& play,
                     const FloatFullscreenWatch& watch, Links links);

    void playBegan();
    void playEnded();
    /// The character on show changed to `agentId`; during play it gets reports of its own.
    void characterChanged(const QString& agentId);

private:
    FloatAnalyticsReporter& m_reporter;
    const buddy::BuddyPlayStatus& m_play;
    const FloatFullscreenWatch& m_watch;
    Links m_links;
};

}
