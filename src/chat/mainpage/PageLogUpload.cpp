/*
 * Turns the page's hide, close and minimize events, and its destruction, into calls of one upload
 * function, each with its own reason text.
 */
#include "chat/mainpage/PageLogUpload.h"

#include "core/log/LogMaintenance.h"

#include <QEvent>
#include <QWidget>

namespace lumiaro::chatpage {

PageLogUpload::PageLogUpload(const QWidget* page, Upload upload)
    : m_page(page)
    , m_upload(upload ? std::move(upload) : [](const QString& reason) { triggerLogUpload(reason); })
{
}

void PageLogUpload::onPageEvent(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::Hide:
        // Hiding the page alone, inside a window that stays visible, sends nothing.
        if (const QWidget* top = m_page->window(); !top || !top->isVisible())
            m_upload(QString::fromUtf8(kHidden));
        break;
    case QEvent::Close:
        m_upload(QString::fromUtf8(kClosed));
        break;
    case QEvent::WindowStateChange:
        if (m_page->isMinimized())
            m_upload(QString::fromUtf8(kMinimized));
        break;
    default:
        break;
    }
}

void PageLogUpload::onPageDestroyed()
{
    m_upload(QString::fromUtf8(kDestroyed));
}

}
