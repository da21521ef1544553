#include "chat/mainpage/LayoutTrace.h"

#include "core/log/Log.h"
#include "ui/style/DesignScale.h"

#include <QScreen>
#include <QWidget>

namespace lumiaro::chatpage {
namespace {

constexpr const char* kTag = "LayoutTrace";

}

LayoutTrace::LayoutTrace(const QWidget& page)
    : m_page(page)
{
}

void LayoutTrace::resized(QSize oldSize, QSize newSize) const
{
    const QScreen* display = m_page.screen();
    const QRect available = display ? display->availableGeometry() : QRect(0, 0, -1, -1);
    const QRect geo = m_page.geometry();
    const QRect frame = m_page.frameGeometry();
    const QRect content = m_page.contentsRect();
    writeLog(LogDebug, kTag,
             "ChatMainPage resizeEvent: old=%dx%d new=%dx%d win=%dx%d geo=%dx%d+%d+%d "
             "frame=%dx%d+%d+%d content=%dx%d+%d+%d scale=%.3f dpr=%.3f screen='%s' "
             "screenDpr=%.3f avail=%dx%d+%d+%d",
             oldSize.width(), oldSize.height(), newSize.width(), newSize.height(), m_page.width(),
             m_page.height(), geo.width(), geo.height(), geo.x(), geo.y(), frame.width(),
             frame.height(), frame.x(), frame.y(), content.width(), content.height(), content.x(),
             content.y(), DesignScale::scale(&m_page), m_page.devicePixelRatioF(),
             display ? qUtf8Printable(display->name()) : "",
             display ? display->devicePixelRatio() : -1.0, available.width(), available.height(),
             available.x(), available.y());
}

void LayoutTrace::inputPlaced(double scale, QRect input) const
{
    writeLog(LogDebug, kTag,
             "ChatMainPage inputBar relayout: win=%dx%d scale=%.3f input=%dx%d+%d+%d",
             m_page.width(), m_page.height(), scale, input.width(), input.height(), input.x(),
             input.y());
}

void LayoutTrace::gamesCardPlaced(double scale, QRect card) const
{
    writeLog(
        LogDebug, kTag, "ChatMainPage gamesCard relayout: win=%dx%d scale=%.3f card=%dx%d+%d+%d",
        m_page.width(), m_page.height(), scale, card.width(), card.height(), card.x(), card.y());
}

}
