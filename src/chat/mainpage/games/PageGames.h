#pragma once

#include <QObject>
#include <QPointer>

class AgentInfoManager;
class QWidget;

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}
namespace game {
class GameListManager;
}

class GameLaunchFlow;
class MainGamesCard;
class MoreGamesDialog;

/// The games of the chat page: the games card in its lower left corner and the launch flow
/// behind its buttons. The list of games is refreshed every time the page is shown.
class PageGames : public QObject {
    Q_OBJECT

public:
    /// Distance of the card from the page's left and bottom edges, in design pixels.
    static constexpr int kCardLeft = 45;
    static constexpr int kCardBottom = 94;

    /// The card shows the play session of `play` and lists `games`, and `agents` name the
    /// character in its events; all outlive it.
    PageGames(QWidget* page, const buddy::BuddyPlayStatus& play, game::GameListManager& games,
              AgentInfoManager& agents);

    void setAgentId(const QString& agentId);
    void relayout();

    MainGamesCard* card() const { return m_card; }
    GameLaunchFlow* launchFlow() const { return m_launchFlow; }
    /// At most one; a second request raises it.
    void openMoreGames();
    MoreGamesDialog* moreGamesDialog() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_page;
    game::GameListManager& m_games;
    MainGamesCard* m_card;
    GameLaunchFlow* m_launchFlow;
    QPointer<MoreGamesDialog> m_moreGames;
};

}
