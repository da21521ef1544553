#include "chat/mainpage/games/PageGames.h"

#include "chat/mainpage/games/GameLaunchFlow.h"
#include "chat/mainpage/games/MainGamesCard.h"
#include "game/detect/GameListManager.h"
#include "ui/style/DesignScale.h"

#include <QEvent>
#include <QWidget>

namespace lumiaro {

PageGames::PageGames(QWidget* page)
    : QObject(page)
    , m_page(page)
    , m_card(new MainGamesCard(page))
    , m_launchFlow(new GameLaunchFlow(page))
{
    m_card->setObjectName(QStringLiteral("gamesCard"));
    connect(m_card, &MainGamesCard::gameButtonClicked, m_launchFlow,
            &GameLaunchFlow::onGameSquareCardLaunchClicked);
    page->installEventFilter(this);
    relayout();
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
        game::GameListManager::instance().fetchAndUpdate();
    return QObject::eventFilter(watched, event);
}

}
