#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace lumiaro {

/// The chat page's answers to a known game starting or stopping and to the screen permission
/// changing: what the rest of the program is told, and when buddy play ends. GUI thread.
class GameProcessEvents : public QObject {
    Q_OBJECT

public:
    /// What the page's play flow and call offer; an empty hook does nothing (or answers false).
    struct Hooks {
        /// True when the skills guide was shown for the game instead of starting play.
        std::function<bool(const QString& gameId)> maybeShowSkillsGuideOnGameStart;
        std::function<void(const QString& gameId, bool fromPage)> requestAutoPlay;
        /// Lets the skills popup be offered again at the next start.
        std::function<void()> clearSkillsGuideDone;
        /// Ends a wait for audio or a loading phase that belongs to `gameId`, or to no game when
        /// `anyKnownGameRunning` is false, with the reason "game_stopped".
        std::function<void(const QString& gameId, bool anyKnownGameRunning)> endWaitForGame;
        std::function<bool()> isCallActive;
        std::function<void()> stopVoiceCall;
    };

    explicit GameProcessEvents(QObject* parent = nullptr);

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    /// Whether a process of the game runs; of any known game for an empty or unknown id.
    static bool isGameRunning(const QString& gameId);
    /// False only while the first process of the game runs.
    static bool canLaunchGame(const QString& gameId);

    void onGameStarted(const QString& gameId);
    void onGameStopped(const QString& gameId);
    void onScreenPermissionChanged(bool granted);

signals:
    void gameProcessStateChanged(const QString& gameId, bool running);
    /// Carries a game id; `method` 3 is a start seen by the page.
    void processStarted(const QString& gameId, int method);
    void processStopped(const QString& gameId);

private:
    Hooks m_hooks;
};

}
