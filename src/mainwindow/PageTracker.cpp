/*
 * Turns show and hide events of tracked widgets into paired page-in and page-out reports, joined
 * by a session id that is kept per page id while the page is open. Tracking a widget installs an
 * event filter, which hands its shows and hides to `onShown` and `onHidden`, and these open or
 * close sessions. A visible overlay takes the place of the pages: they are paged out when it
 * appears and come back under new sessions when it goes. A covered host window closes what is in
 * view in the same way until it is uncovered.
 */
#include "mainwindow/PageTracker.h"

#include "core/log/Log.h"
#include "sdk/pharox/Events.h"
#include "ui/page/BaseWidget.h"
#include "ui/page/IPageAnalytics.h"

#include <QEvent>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <utility>

namespace lumiaro {
namespace {

constexpr char kTag[] = "PageTracker";
constexpr int kFirstPageId = 0;
constexpr int kLastPageId = int(PageId::EmailWindow);

IPageAnalytics* analyticsOf(QObject* object)
{
    return object ? qobject_cast<IPageAnalytics*>(object) : nullptr;
}

// Zero means "no page": a null object, one without the interface, or one whose own id is zero.
// `pageIn` refuses such widgets, so `isOpen(0)` stays false.
int pageIdOf(QObject* object)
{
    const IPageAnalytics* analytics = analyticsOf(object);
    return analytics ? int(analytics->pageId()) : 0;
}

}

PageTracker::PageTracker(QObject* parent)
    : QObject(parent)
{
}

std::string PageTracker::newSessionId()
{
    return QUuid::createUuid().toString(QUuid::Id128).toLower().toStdString();
}

QString PageTracker::pageIdName(int pageId)
{
    if (pageId < kFirstPageId || pageId > kLastPageId)
        return {};
    return QString::fromUtf8(pageName(PageId(pageId)));
}

bool PageTracker::isOpen(int pageId) const
{
    return m_sessions.contains(pageId);
}

void PageTracker::pageIn(QWidget* widget)
{
    IPageAnalytics* analytics = analyticsOf(widget);
    if (!analytics || analytics->pageId() == PageId{})
        return;
    const PageId page = analytics->pageId();
    const std::string session = newSessionId();
    m_sessions.insert(int(page), session);
    reportPageIn(page, session, analytics->extraParams());
    writeLog(LogInfo, kTag, "pageIn: page=%s session=%s", pageName(page), session.c_str());
}

void PageTracker::pageOut(QWidget* widget)
{
    IPageAnalytics* analytics = analyticsOf(widget);
    if (!analytics || analytics->pageId() == PageId{})
        return;
    const PageId page = analytics->pageId();
    const auto found = m_sessions.constFind(int(page));
    // Without an open session there is nothing to close, so a second hide, or a hide after the
    // host was covered, reports nothing.
    if (found == m_sessions.cend())
        return;
    // Copied before the erase, which invalidates the iterator; the report still needs the id.
    const std::string session = *found;
    m_sessions.erase(found);
    reportPageOut(page, session, analytics->extraParams());
    writeLog(LogInfo, kTag, "pageOut: page=%s session=%s", pageName(page), session.c_str());
}

bool PageTracker::overlayShowing() const
{
    return m_overlay && m_overlay->isVisible();
}

bool PageTracker::overlayCovers(const QWidget* page) const
{
    // `isVisibleTo` looks at explicit hiding below the page, not at what is on screen. An overlay
    // inside a page that is itself hidden therefore still covers it, whereas `isVisible` would
    // already be false.
    return m_overlay && m_overlay->isVisibleTo(page);
}

void PageTracker::pageOutVisiblePages()
{
    for (QWidget* page : std::as_const(m_pages)) {
        const int id = pageIdOf(page);
        if (page->isVisible() && id != 0 && isOpen(id))
            pageOut(page);
    }
}

void PageTracker::pageInVisiblePages()
{
    for (QWidget* page : std::as_const(m_pages)) {
        if (!page->isVisible() || overlayCovers(page))
            continue;
        const int id = pageIdOf(page);
        if (id != 0 && !isOpen(id))
            pageIn(page);
    }
}

void PageTracker::trackPage(QWidget* page)
{
    if (!page)
        return;
    if (auto* base = qobject_cast<BaseWidget*>(page))
        base->markPageTracked();
    page->installEventFilter(this);
    // Installing the same filter again does not double it, but a second `connect` would add
    // another handler, so a page tracked twice is connected once.
    if (!m_pages.contains(page)) {
        m_pages.insert(page);
        // Read now and captured, because `destroyed` comes from the QObject destructor, when the
        // page's interface can no longer be asked.
        const int id = pageIdOf(page);
        connect(page, &QObject::destroyed, this,
                [this, page, id](QObject*) { onPageDestroyed(page, id); });
    }
    // A page already on screen sends no further Show event, so its session is opened here.
    const int id = pageIdOf(page);
    if (page->isVisible() && id != 0 && !isOpen(id))
        pageIn(page);
    writeLog(LogInfo, kTag, "page tracked: %p (%s)", static_cast<void*>(page),
             page->metaObject()->className());
}

// Uses the pointer as a set key and never dereferences it, as the widget part is already gone. The
// session is dropped without a page-out report, unless another visible page has the same id: if
// two pages share id 5 and the hidden one dies, the visible one keeps its session.
void PageTracker::onPageDestroyed(QObject* page, int pageId)
{
    m_pages.remove(static_cast<QWidget*>(page));
    if (pageId == 0)
        return;
    for (QWidget* other : std::as_const(m_pages)) {
        if (other->isVisible() && pageIdOf(other) == pageId)
            return;
    }
    m_sessions.remove(pageId);
}

void PageTracker::trackOverlay(QWidget* overlay)
{
    if (!overlay || (m_overlay && m_overlay == overlay))
        return;
    // The former overlay must stop driving this tracker: both its events and its `destroyed`
    // handler are detached.
    if (m_overlay) {
        m_overlay->removeEventFilter(this);
        disconnect(m_overlay, nullptr, this, nullptr);
    }
    m_overlay = overlay;
    overlay->installEventFilter(this);
    const int id = pageIdOf(overlay);
    connect(overlay, &QObject::destroyed, this, [this, id] {
        if (id != 0)
            m_sessions.remove(id);
    });
    if (overlay->isVisible() && id != 0 && !isOpen(id)) {
        pageOutVisiblePages();
        // Under a covered host the session waits; `onHostOcclusionChanged` opens it once the host
        // is uncovered.
        if (!m_hostOccluded)
            pageIn(overlay);
    }
    writeLog(LogInfo, kTag, "overlay tracked: %s", overlay->metaObject()->className());
}

bool PageTracker::hasVisibleOverlay() const
{
    return overlayShowing();
}

void PageTracker::onHostOcclusionChanged(bool occluded)
{
    if (occluded == m_hostOccluded)
        return;
    // Set before the reports; a repeated value has returned above, so each change is handled once.
    m_hostOccluded = occluded;
    if (occluded && overlayShowing()) {
        pageOut(m_overlay);
        writeLog(LogInfo, kTag, "host occluded: pageOut active overlay");
    } else if (occluded) {
        pageOutVisiblePages();
        writeLog(LogInfo, kTag, "host occluded: pageOut visible stack page(s)");
    } else if (overlayShowing()) {
        const int id = pageIdOf(m_overlay);
        if (id != 0 && !isOpen(id))
            pageIn(m_overlay);
        writeLog(LogInfo, kTag, "host occluded cleared: pageIn active overlay");
    } else {
        pageInVisiblePages();
        writeLog(LogInfo, kTag, "host occluded cleared: pageIn visible stack page(s)");
    }
}

bool PageTracker::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (type == QEvent::Hide && !widget->window()->testAttribute(Qt::WA_WState_Created)) {
            // The window gives up its native surface for a new one, as it does for its first Qt
            // Quick view, and shows the widget again within the same call: the user saw no
            // change. A hide that outlasts the turn of the event loop still ends the session.
            if (m_renewing.isEmpty())
                QTimer::singleShot(0, this, &PageTracker::settleRenewedSurfaces);
            m_renewing.append(widget);
        } else if (type == QEvent::Hide) {
            onHidden(widget);
        } else if (m_renewing.removeAll(widget) == 0 || !isOpen(pageIdOf(widget))) {
            onShown(widget);
        }
    }
    return QObject::eventFilter(watched, event);
}

void PageTracker::onShown(QWidget* widget)
{
    if (m_overlay && widget == m_overlay) {
        // Pages go out before the overlay comes in, so their sessions do not overlap.
        pageOutVisiblePages();
        if (!m_hostOccluded && !isOpen(pageIdOf(widget)))
            pageIn(widget);
    } else if (m_pages.contains(widget) && !overlayCovers(widget)) {
        pageIn(widget);
    }
}

void PageTracker::onHidden(QWidget* widget)
{
    if (m_overlay && widget == m_overlay) {
        pageOut(widget);
        if (!m_hostOccluded)
            pageInVisiblePages();
    } else if (m_pages.contains(widget)) {
        pageOut(widget);
    }
}

void PageTracker::settleRenewedSurfaces()
{
    // The list is emptied before any hide is handled, so a later hide finds it empty and schedules
    // a new timer. Widgets deleted meanwhile read as null and are skipped.
    for (QWidget* widget : std::exchange(m_renewing, {})) {
        if (widget && !widget->isVisible())
            onHidden(widget);
    }
}

std::string PageTracker::currentPageSession() const
{
    // The overlay decides alone: if it has no open session the answer is empty, even with a page
    // visible behind it.
    if (overlayShowing())
        return sessionFor(pageIdOf(m_overlay));
    std::string found;
    int count = 0;
    for (QWidget* page : std::as_const(m_pages)) {
        const int id = pageIdOf(page);
        if (!page->isVisible() || !isOpen(id))
            continue;
        found = m_sessions.value(id);
        ++count;
    }
    // Two visible pages with open sessions give a count of 2 and so an empty answer, rather than
    // an arbitrary pick from the unordered set.
    return count == 1 ? found : std::string();
}

std::string PageTracker::sessionFor(int pageId) const
{
    return m_sessions.value(pageId);
}

}
