/*
 * Owns the character's panels and the guides that point at them, and hands the panels' requests on
 * to the page. The panels object exists from construction, but the guides come only with build(),
 * which therefore has to run before onPageShown().
 */
#include "chat/mainpage/BotSection.h"

#include "account/AgentInfoManager.h"
#include "chat/mainpage/BotPanels.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/PageGuides.h"

namespace lumiaro::chatpage {

BotSection::BotSection(ChatMainPage* page)
    : QObject(page)
    , m_page(page)
    , m_panels(new BotPanels(page))
{
}

void BotSection::build(QWidget* gamesCard)
{
    // Goes first, because the guides are given the ability column, which is null until the panels
    // have built it.
    m_panels->build();
    m_guides =
        new PageGuides(m_page, {.gamesCard = gamesCard, .abilities = m_panels->abilityColumn()});
    m_panels->setGamesCard(gamesCard);
    connect(m_panels, &BotPanels::botNameChanged, m_page, &ChatMainPage::botNameChanged);
    connect(m_panels, &BotPanels::skinPageRequested, m_page, &ChatMainPage::openSkinPage);
    connect(m_panels, &BotPanels::botSelectionRequested, m_page,
            &ChatMainPage::botSelectionRequested);
    connect(m_panels, &BotPanels::petSwitchToggled, m_page, &ChatMainPage::onFloatWindowToggled);
    // Set after the connections, so that a name change raised here already reaches the page.
    m_panels->setBotName(m_page->agents().getDisplayName(m_page->agentId()));
}

void BotSection::relayout()
{
    m_panels->relayout();
}

void BotSection::filterEvent(QObject* watched, QEvent* event)
{
    m_panels->filterEvent(watched, event);
}

void BotSection::onPageShown()
{
    m_guides->onPageShown();
}

void BotSection::onAddFriendGuideShouldShow(const QString& agentId)
{
    // A request that comes before build() is dropped.
    if (m_guides)
        m_guides->onAddFriendGuideShouldShow(agentId);
}

QList<QWidget*> BotSection::mainPanel() const
{
    return {m_panels->nameContainer(), m_panels->abilityColumn()};
}

}
