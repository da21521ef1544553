/*
 * Joins the games card, built at once, with the play flow and play area, which are added later.
 * Layout and character changes are handed on to the games, and the card's settings request is
 * passed on as this object's own signal.
 */
#include "chat/mainpage/PlaySection.h"

#include "chat/mainpage/games/MainGamesCard.h"
#include "chat/mainpage/games/PageGames.h"
#include "chat/mainpage/play/GamePlayAreaView.h"
#include "chat/mainpage/play/PlayFlow.h"
#include "chat/model/room/ChatRoomViewModel.h"

namespace lumiaro::chatpage {

PlaySection::PlaySection(QWidget* page, ChatRoomViewModel* room, AgentInfoManager& agents)
    : QObject(page)
    , m_page(page)
    , m_room(room)
    , m_games(new PageGames(page, room->playStatus(), room->games(), agents))
{
    connect(m_games->card(), &MainGamesCard::settingsRequested, this,
            &PlaySection::settingsRequested);
}

// Until this has run, flow() and playArea() return null.
void PlaySection::followPlay()
{
    m_flow = new PlayFlow(m_page);
    m_flow->connectEnergyPrompts(m_room);
    m_playArea =
        new GamePlayAreaView(m_room->playStatus(), m_room->games(), m_room->callVolume(), m_page);
    m_games->card()->setPlayArea(m_playArea);
}

void PlaySection::setAgentId(const QString& agentId)
{
    m_games->setAgentId(agentId);
}

void PlaySection::relayout()
{
    m_games->relayout();
}

QWidget* PlaySection::card() const
{
    return m_games->card();
}

}
