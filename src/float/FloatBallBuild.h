#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class FloatMiniMenuCoordinator;
class VyrPopupBall;

namespace lumiaro {

class BotStateNotifier;
class FloatBallBacklog;
class CallModeVolumeService;
class FloatAnalyticsReporter;
class FloatAudioCueService;
class FloatPageCall;
class HotkeyManager;
class PlaySession;
class QtAudioCueService;

/// Builds the float ball and its mini menu: the ball in its first place, following the hotkeys'
/// bindings and the character's materials, playing the float window's cues while it lives; the
/// mini menu over it, reporting, following the session's processes and switching the bound page's
/// call; and what reached the float window before them, handed over.
class FloatBallBuild : public QObject {
    Q_OBJECT

public:
    /// What the ball and its menu follow and answer to; all outlive the build.
    struct Sources {
        PlaySession& session;
        HotkeyManager& keys;
        CallModeVolumeService& callVolume;
        BotStateNotifier& bot;
        FloatAnalyticsReporter& analytics;
        FloatAudioCueService& cues;
        FloatPageCall& pageCall;
    };

    /// The mini menu's coordinator is a child of `parent`, as the build is.
    FloatBallBuild(Sources sources, QObject* parent);

    /// A new ball, hidden, at its first place; the float window's cues play on it from now on.
    /// The caller owns it.
    VyrPopupBall* makeBall();
    /// The mini menu's coordinator over `ball`.
    ::FloatMiniMenuCoordinator* makeMiniMenu(VyrPopupBall* ball);
    /// Hands the new `ball` and `menu` what `backlog` kept: the last materials, the mute of the
    /// microphone when `micMuted`, a launch under way as the play button pending. Answers the
    /// character whose pet is still to be warmed up, which is the caller's to do.
    static std::optional<QString> handOver(VyrPopupBall& ball, ::FloatMiniMenuCoordinator& menu,
                                           FloatBallBacklog& backlog, bool micMuted);

private:
    Sources m_sources;
    QPointer<VyrPopupBall> m_ball;
    QPointer<QtAudioCueService> m_ballCues;
};

}
