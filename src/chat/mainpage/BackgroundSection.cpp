#include "chat/mainpage/BackgroundSection.h"

#include "ui/video/VideoPageBackground.h"

namespace lumiaro::chatpage {

BackgroundSection::BackgroundSection(QWidget* page)
    : QObject(page)
    , m_page(page)
    , m_view(new VideoPageBackground(page))
{
    fill();
    m_view->lower();
    m_view->setRoundedCorners(true, kCornerRadius);
    // A new video follows where the page stands now, whatever was last told.
    connect(m_view, &VideoPageBackground::backgroundVideoSet, this,
            [this] { syncVideoPlayback(m_page->isVisible() && m_page->isActiveWindow()); });
}

void BackgroundSection::fill()
{
    m_view->setGeometry(m_page->rect());
}

void BackgroundSection::followWindowState()
{
    const QWidget* top = m_page->window();
    const bool rounded = top && top != m_page && !top->isMaximized() && !top->isFullScreen();
    m_view->setRoundedCorners(rounded, kCornerRadius);
}

void BackgroundSection::setShown(bool shown)
{
    m_view->setVisible(shown);
}

void BackgroundSection::syncVideoPlayback(bool play)
{
    // Also while a download is pending: the video keeps the word once it is there.
    if (m_view->videoPlayWanted() == play)
        return;
    if (play)
        m_view->resumeVideo();
    else
        m_view->pauseVideo();
}

}
