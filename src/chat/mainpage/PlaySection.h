#pragma once

#include <QObject>
#include <QString>

class AgentInfoManager;
class QWidget;

namespace lumiaro {
class ChatRoomViewModel;
class GamePlayAreaView;
class PageGames;
class PlayFlow;
}

namespace lumiaro::chatpage {

/// The chat page's games and its share of buddy play: the games card with the launch flow behind
/// it, the play area that the card holds, and the flow that follows the play session's automatic
/// start in the page's window and hands the session's energy prompts to the room.
class PlaySection : public QObject {
    Q_OBJECT

public:
    /// The games card of `page` lists the games of `room` and shows its play session; `room` and
    /// `agents` outlive it.
    PlaySection(QWidget* page, ChatRoomViewModel* room, AgentInfoManager& agents);

    /// Builds the play flow and the play area, which goes into the games card.
    void followPlay();
    void setAgentId(const QString& agentId);
    void relayout();

    PageGames* games() const { return m_games; }
    /// The games card, which the wardrobe hides with the rest of the page's main panel.
    QWidget* card() const;
    PlayFlow* flow() const { return m_flow; }
    GamePlayAreaView* playArea() const { return m_playArea; }

signals:
    /// The play area asked for the settings, on a tab of theirs.
    void settingsRequested(int tab);

private:
    QWidget* m_page;
    ChatRoomViewModel* m_room;
    PageGames* m_games = nullptr;
    PlayFlow* m_flow = nullptr;
    GamePlayAreaView* m_playArea = nullptr;
};

}
