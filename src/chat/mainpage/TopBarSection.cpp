/*
 * Joins the title strip to the page: window button requests become calls on the page, while home
 * clicks and red dot changes are passed on as signals.
 */
#include "chat/mainpage/TopBarSection.h"

#include "chat/mainpage/ChatTopBar.h"
#include "chat/mainpage/HomeRedDot.h"
#include "ui/page/BaseWidget.h"
#include "ui/window/WindowBase.h"

namespace lumiaro::chatpage {

TopBarSection::TopBarSection(BaseWidget* page, RedDotService* redDots, AgentInfoManager& agents,
                             CommerceService& commerce)
    : QObject(page)
    , m_page(page)
    , m_redDots(redDots)
    , m_bar(new ChatTopBar(page, redDots, agents, commerce))
{
    // The page is the context of these connections because the lambdas hold it as a raw pointer;
    // Qt drops them when the page is destroyed.
    connect(m_bar, &ChatTopBar::minimizeRequested, page, [page] { page->handleMinimizeButton(); });
    connect(m_bar, &ChatTopBar::maximizeRequested, page, [page] { page->handleMaximizeButton(); });
    connect(m_bar, &ChatTopBar::closeRequested, page, [page] {
        // Without a host window the signal is skipped and the page still handles the close.
        if (WindowBase* host = WindowBase::of(page))
            emit host->windowClosed();
        page->handleCloseButton();
    });
    connect(m_bar, &ChatTopBar::homeClicked, this, &TopBarSection::homeClicked);
}

void TopBarSection::followHomeDot()
{
    // Call this once per section: another call would create a second HomeRedDot beside the first.
    m_homeDot = new HomeRedDot(m_redDots, m_page);
    connect(m_homeDot, &HomeRedDot::changed, this, [this](bool hasRedDot) {
        emit homeRedDotChanged(hasRedDot);
        m_bar->refreshHomeButton();
    });
}

void TopBarSection::layout()
{
    m_bar->layout();
}

void TopBarSection::refreshHomeButton()
{
    m_bar->refreshHomeButton();
}

void TopBarSection::setMaximizedState(bool maximized)
{
    m_bar->setMaximizedState(maximized);
}

}
