#include "chat/mainpage/games/PageGames.h"

#include "chat/mainpage/games/GameLaunchFlow.h"
#include "chat/mainpage/games/MainGamesCard.h"
#include "chat/mainpage/games/MoreGamesDialog.h"
#include "core/log/Log.h"
#include "game/detect/GameListManager.h"
#include "ui/style/DesignScale.h"

#include <QEvent>
#include <QWidget>

namespace lumiaro {

PageGames::PageGames(QWidget* page, const buddy::BuddyPlayStatus& play,
                     game::GameListManager& games, AgentInfoManager& agents)
    : QObject(page)
    , m_page(page)
    , m_games(games)
    , m_card(new MainGamesCard(play, games, agents, page))
    , m_launchFlow(new GameLaunchFlow(games, agents, page))
{
    m_card->setObjectName(QStringLiteral("gamesCard"));
    connect(m_card, &MainGamesCard::gameButtonClicked, m_launchFlow,
            &GameLaunchFlow::onGameSquareCardLaunchClicked);
    connect(m_card, &MainGamesCard::moreGamesClicked, this, &PageGames::openMoreGames);
    page->installEventFilter(this);
    relayout();
}

void PageGames::openMoreGames()
{
    // A dialog that has closed and waits to be deleted is not brought back: a new one opens.
    if (m_moreGames && m_moreGames->isVisible()) {
        m_moreGames->raise();
        return;
    }
    m_moreGames = new MoreGamesDialog(m_games, m_page);
    connect(m_moreGames, &MoreGamesDialog::gameClicked, m_launchFlow,
            &GameLaunchFlow::onGameSquareCardLaunchClicked);
    m_moreGames->show();
    m_moreGames->raise();
    writeLog(LogInfo, "ChatMainPage", "打开更多游戏弹窗");
}

MoreGamesDialog* PageGames::moreGamesDialog() const
{
    return m_moreGames;
}

void PageGames::setAgentId(const QString& agentId)
{
    m_launchFlow->setAgentId(agentId);
}

void PageGames::relayout()
{
    const DesignScale::Scaler px(m_page);
    m_card->relayout();
    m_card->move(px(kCardLeft), m_page->height() - px(kCardBottom) - m_card->height());
    m_card->raise();
}

bool PageGames::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_page && event->type() == QEvent::Show)
        m_games.fetchAndUpdate();
    return QObject::eventFilter(watched, event);
}

}
