#pragma once

#include <QObject>

#include <functional>

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}

/// Holds the resolution-change prompt back while a game is played with the buddy and lets it
/// through once play ends: however many changes come during one game, one prompt follows it.
/// GUI thread.
class PlayEndDeferral : public QObject {
    Q_OBJECT

public:
    /// `play`, which outlives this object, says when a game is played; `showPrompt` runs on the
    /// event-loop turn after the end of a game during which a change was held back.
    PlayEndDeferral(buddy::BuddyPlayStatus& play, std::function<void()> showPrompt,
                    QObject* parent = nullptr);

    /// True when a game is being played: the change is remembered for the play end and the
    /// prompt must not show now.
    bool holdWhilePlaying();

    bool pending() const { return m_pending; }

private:
    void onPlayingChanged(bool playing);

    buddy::BuddyPlayStatus& m_play;
    std::function<void()> m_showPrompt;
    bool m_pending = false;
};

}
