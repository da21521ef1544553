#pragma once

#include "chat/mainpage/common/PictureCard.h"

#include <QList>
#include <QStringList>

#include <map>
#include <string>

class AgentInfoManager;
class QLabel;
class QPushButton;

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}
namespace game {
class GameListManager;
}

class CardButton;
class GamePlayAreaView;

/// The games card in the page's lower left corner: the play area on top, up to three known games
/// as buttons, and "更多游戏". A retry entry takes the buttons' place when the list cannot be had.
/// It only tells what the user picked.
class MainGamesCard : public PictureCard {
    Q_OBJECT

public:
    static constexpr QSize kSize{400, 270};
    static constexpr int kMostButtons = 3;

    /// `play` is the play session's record, `games` the known games it lists and `agents` name
    /// the character in its events; all outlive the card.
    MainGamesCard(const buddy::BuddyPlayStatus& play, game::GameListManager& games,
                  AgentInfoManager& agents, QWidget* parent);

    /// The play area, placed in the card's top strip; the card takes it as a child and answers
    /// its start-or-stop button and its info option.
    void setPlayArea(GamePlayAreaView* playArea);
    GamePlayAreaView* playArea() const { return m_playArea; }
    void relayout();

    QList<QPushButton*> gameButtons() const;
    QPushButton* retryButton() const { return m_retryBtn; }
    QPushButton* moreGamesButton() const { return m_moreGamesBtn; }

signals:
    void gameButtonClicked(const QString& gameId, const QString& gameName);
    void moreGamesClicked();
    /// The play area's button asked to start or stop play; whoever runs the play toggle answers
    /// it before the click is reported, so the report tells the state it left.
    void playToggleRequested();
    /// The play area's info option asked for the settings on `tab`.
    void settingsRequested(int tab);

public slots:
    void onGameListUpdated();
    void onGameListFetchFailed(const QString& reason);
    void onPlayToggleClicked();
    void onRetryClicked();

private:
    void buildUi();
    void loadBackground();
    void layoutPlayArea();
    void layoutMoreGamesButton();
    void buildGameButtons();
    void clearGameButtons();
    void relayoutGameButtons();
    void fitName(QLabel* name, int height) const;

    QList<CardButton*> m_gameButtons;
    QWidget* m_gameBtnContainer = nullptr;
    QPushButton* m_retryBtn = nullptr;
    QStringList m_builtContentKey;
    const buddy::BuddyPlayStatus& m_play;
    game::GameListManager& m_games;
    AgentInfoManager& m_agents;
    GamePlayAreaView* m_playArea = nullptr;
    QPushButton* m_moreGamesBtn = nullptr;
    QWidget* m_moreGamesContent = nullptr;
    QLabel* m_moreGamesLabel = nullptr;
    QLabel* m_moreGamesIcon = nullptr;
};

/// "bot_id" and "bot_name" of the character on show, for the page's analytics events.
std::map<std::string, std::string> currentAgentReportParams(AgentInfoManager& agents);

}
