#pragma once

#include "game/detect/GameCardData.h"
#include "game/launch/GameLauncherTool.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class AgentInfoManager;
class QWidget;

namespace lumiaro {

class LauncherSelectDialog;

namespace game {
class GameListManager;
}

/// The chat page's way from a click on a game to its process: the checks, the choice among the
/// installed launchers (remembered per user and game) and the launcher tool. GUI thread.
class GameLaunchFlow : public QObject {
    Q_OBJECT

public:
    /// What the page's play flow offers; empty hooks do nothing (or answer false).
    struct Hooks {
        /// The play flow asked for a play session and waits for its answer.
        std::function<bool()> launchRequested;
        /// The play flow waits for the first audio probe before it starts play.
        std::function<bool()> waitingForAudio;
        /// A play session runs.
        std::function<bool()> playing;
        /// Shows the skills popup where the game needs one and answers it; null where none.
        std::function<QWidget*(const QString& gameId)> showSkillsPopup;
        std::function<bool()> skillsPopupOpen;
        std::function<void(const QString& gameId, bool fromPage)> requestAutoPlay;
        /// The page handed `gameId` to its launcher tool just now.
        std::function<void(const QString& gameId)> noteLaunchIntent;
        /// Whether the skills popup counts as shown for this start of the game-data game; the
        /// page's play flow keeps the flag.
        std::function<void(bool done)> setSkillsGuideDone;
    };

    /// `page` hosts the dialogs and the launcher tools; `games`, the known games that a click
    /// names, and `agents`, which name the character in its events, outlive the flow.
    GameLaunchFlow(game::GameListManager& games, AgentInfoManager& agents, QWidget* page);

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    void setAgentId(const QString& agentId) { m_agentId = agentId; }

    /// A game button of the games card or the more-games dialog.
    void onGameSquareCardLaunchClicked(const QString& gameId, const QString& gameName);
    void handleGameLaunch(const QString& gameId, const QString& displayName);
    void launchGame(const QString& gameId, const game::GameCardData& card);
    bool showLauncherSelection(const QString& gameId, const game::GameCardData& card);
    void launchWithConfig(const QString& gameId, const game::GameCardData& card,
                          const game::GameLauncherEntry& launcher);

    static game::GameLaunchConfig buildGameLaunchConfig(const game::GameCardData& card,
                                                        const game::GameLauncherEntry& launcher);

    LauncherSelectDialog* launcherDialog() const;
    QString launchIntentGameId() const { return m_launchIntentGameId; }
    qint64 launchIntentTimeMs() const { return m_launchIntentTimeMs; }
    void clearLaunchIntent();

    /// Where the launcher tools of this flow may pick a file; the standard dialogs otherwise.
    void setPickers(game::GameLauncherTool::Pickers pickers) { m_pickers = std::move(pickers); }

signals:
    /// Every launch's result, also one that found the game running.
    void launchFinished(const lumiaro::game::GameLauncherTool::LaunchResult& result);

private slots:
    void onSkillsPopupClosed();

private:
    void markSkillsGuideDone(bool done);

    game::GameListManager& m_games;
    AgentInfoManager& m_agents;
    QWidget* m_page;
    std::pair<QString, game::GameCardData> m_pendingAfterSkills;
    Hooks m_hooks;
    QString m_agentId;
    QPointer<LauncherSelectDialog> m_launcherDialog;
    QString m_launchIntentGameId;
    qint64 m_launchIntentTimeMs = 0;
    game::GameLauncherTool::Pickers m_pickers;
};

}
