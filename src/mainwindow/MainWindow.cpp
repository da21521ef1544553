/*
 * Runs the host window around a stacked layout of pages. A mount first either pushes the current
 * page on the history or empties the stack, then adds, connects and announces the new page and
 * makes it current. m_currentPage and m_history are kept beside the stack, so code that removes a
 * page has to update all three. The window's size is read from the global store when it is placed
 * and written back when its geometry settles. Show, hide and state events all feed one check that
 * finds a restore.
 */
#include "mainwindow/MainWindow.h"

#include "core/config/ConfigKeys.h"
#include "core/config/QvstConfig.h"
#include "core/environment/EnvironmentManager.h"
#include "core/log/Log.h"
#include "mainwindow/DebugBadgeWidget.h"
#include "mainwindow/HostPlacement.h"
#include "mainwindow/PageTracker.h"
#include "ui/page/BaseWidget.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>

namespace lumiaro {
namespace {

constexpr const char* kLogTag = "MainWindow";

// Deletion waits for the event loop because the page may still be running code further up the call
// stack, as when its own goBackRequested signal led here.
void retire(QWidget* page)
{
    page->hide();
    page->deleteLater();
}

}

MainWindow::MainWindow()
    : WindowBase(nullptr)
{
    setWindowTitle(QString());
    // Pages draw their own top strip with the caption buttons.
    setCaptionBarVisible(false);
    loadEmptyStackBackground();

    m_tracker = new PageTracker(this);
    connect(this, &MainWindow::pageAdded, m_tracker, &PageTracker::trackPage);
    connect(this, &WindowBase::occlusionChanged, m_tracker, &PageTracker::onHostOcclusionChanged);
    m_stack = new QStackedLayout(contentArea());
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    resize(HostPlacement::kDefaultSize);
    connect(this, &WindowBase::maximizedChanged, this, [this] { notifyCurrentPage(); });
    writeLog(LogInfo, kLogTag, "host window created (empty stack, S8)");

    if (EnvironmentManager::current() != EnvironmentManager::Environment::Production
        && !findChild<DebugBadgeWidget*>())
        new DebugBadgeWidget(this);
    placeOnScreen();
    // Connected after the first placement, so that a settling signalled during it is not stored as
    // a size to remember.
    connect(this, &WindowBase::geometrySettled, this, &MainWindow::rememberWindowSize);
}

void MainWindow::loadEmptyStackBackground()
{
    // Pages cover it: it is read on a worker, and only a paint that shows it waits for it.
    connect(this, &WindowBase::backgroundImageLoadFailed, this,
            [](const QString& fileName, const QString&) {
                if (fileName == QLatin1String(kEmptyStackBackground))
                    writeLog(LogWarning, kLogTag, "页栈空窗兜底背景加载失败: %s",
                             qUtf8Printable(fileName));
            });
    loadBackgroundImage(QString::fromLatin1(kEmptyStackBackground));
}

void MainWindow::placeOnScreen()
{
    // Without any screen, a nominal area at the origin still gives the placement something to work
    // with.
    QRect available(QPoint(0, 0), HostPlacement::kDefaultSize);
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        available = screen->availableGeometry();
    const QvstStore& store = QvstConfig::instance().globalStore();
    const bool open = store.isAvailable();
    // A store that is not available counts as 0 by 0, which the placement takes as no remembered
    // size.
    const HostPlacement placement =
        placeHostWindow(available, open ? store.getInt(ConfigKeys::MainWindowWidth) : 0,
                        open ? store.getInt(ConfigKeys::MainWindowHeight) : 0);
    // On a smaller screen neither the ratio nor the minimum is imposed, as the minimum would force
    // the window beyond the free area.
    if (placement.keepsAspect) {
        setFixedAspectRatio(HostPlacement::kAspect, HostPlacement::kMinimumSize);
        setMinimumSize(HostPlacement::kMinimumSize);
    }
    setGeometry(placement.geometry);
}

void MainWindow::keepOnScreen()
{
    if (isMaximized() || isFullScreen() || QGuiApplication::screenAt(frameGeometry().center()))
        return;
    writeLog(LogInfo, kLogTag, "host window on no screen at (%d,%d), placed again", x(), y());
    placeOnScreen();
}

// Only the normal state is remembered: a maximized or full-screen size would come back as an
// oversized normal window at the next start.
void MainWindow::rememberWindowSize()
{
    if (!isResizable() || isMinimized() || isFullScreen() || isMaximized())
        return;
    if (width() < 1 || height() < 1)
        return;
    QvstStore& store = QvstConfig::instance().globalStore();
    store.setInt(ConfigKeys::MainWindowWidth, width());
    store.setInt(ConfigKeys::MainWindowHeight, height());
    writeLog(LogInfo, "GlobalConfig", "主窗口尺寸已记忆: %dx%d", width(), height());
}

// A page without a session of its own is reported under the current page's session.
std::string MainWindow::pageSessionId(int pageId) const
{
    const std::string session = m_tracker->sessionFor(pageId);
    return session.empty() ? m_tracker->currentPageSession() : session;
}

void MainWindow::trackOverlay(QWidget* overlay)
{
    m_tracker->trackOverlay(overlay);
}

QList<QWidget*> MainWindow::mountedPages() const
{
    QList<QWidget*> pages;
    for (int index = 0; index < m_stack->count(); ++index)
        pages.append(m_stack->widget(index));
    return pages;
}

QWidget* MainWindow::mountBuiltPage(Mount mount,
                                    const std::function<QWidget*(QWidget* parent)>& build)
{
    // Runs before the build, so without back the old pages are gone even when nothing is built.
    // With back, the current page is then on the history while still current, and goBack skips
    // such an entry.
    prepareMount(mount);
    // Made where it is shown: a page moved there once made would have its whole tree restyled.
    QWidget* page = build ? build(contentArea()) : nullptr;
    if (page)
        addMountedPage(page);
    return page;
}

void MainWindow::prepareMount(Mount mount)
{
    if (mount == Mount::WithBack) {
        if (m_currentPage)
            pushHistory(m_currentPage);
        return;
    }
    if (m_stack->currentWidget())
        removeAllPages();
}

// Needs a current widget, which prepareMount checks. That one is removed last, because the layout
// makes another page current when its current one goes, and an old page would show for a moment.
void MainWindow::removeAllPages()
{
    QWidget* current = m_stack->currentWidget();
    // Runs backwards, since each removal shifts the indexes after it.
    for (int index = m_stack->count() - 1; index >= 0; --index) {
        QWidget* page = m_stack->widget(index);
        if (page == current)
            continue;
        m_stack->removeWidget(page);
        retire(page);
    }
    m_stack->removeWidget(current);
    retire(current);
    m_currentPage = nullptr;
    m_history.clear();
}

void MainWindow::addMountedPage(QWidget* page)
{
    m_stack->addWidget(page);
    connectGoBack(page);
    emit pageAdded(page);
    makeCurrent(page);
}

// The page must already be in the stack. It is told of the window state here because it may have
// changed while the page was in the background.
void MainWindow::makeCurrent(QWidget* page)
{
    m_stack->setCurrentWidget(page);
    m_currentPage = page;
    notifyCurrentPage();
}

void MainWindow::notifyCurrentPage()
{
    if (auto* page = qobject_cast<BaseWidget*>(m_currentPage))
        page->onHostWindowStateChanged();
}

void MainWindow::connectGoBack(QWidget* page)
{
    if (auto* base = qobject_cast<BaseWidget*>(page))
        connect(base, &BaseWidget::goBackRequested, this, &MainWindow::goBack);
}

// A page dropped from the history stays mounted; goBack just no longer reaches it. The entries are
// weak pointers, so a deleted page leaves a null one behind.
void MainWindow::pushHistory(QWidget* page)
{
    m_history.append(page);
    while (m_history.size() > kHistoryLimit)
        m_history.removeFirst();
}

bool MainWindow::switchToPage(QWidget* page)
{
    if (!page || m_stack->indexOf(page) < 0)
        return false;
    makeCurrent(page);
    return true;
}

bool MainWindow::bringBack(QWidget* page)
{
    if (!page || m_stack->indexOf(page) < 0)
        return false;
    // A page that is already current is not pushed, or back would lead to itself. With history [A]
    // and B current, bringing back A gives [A, B], and going back then shows B.
    if (page != m_currentPage && m_currentPage)
        pushHistory(m_currentPage);
    return switchToPage(page);
}

bool MainWindow::goBack()
{
    while (!m_history.isEmpty()) {
        QWidget* page = m_history.takeLast();
        // Entries that are deleted, current or no longer mounted are used up on the way to a
        // usable one.
        if (!page || page == m_currentPage || m_stack->indexOf(page) < 0)
            continue;
        // Kept before the switch overwrites m_currentPage. A one-shot page is destroyed only after
        // the other page shows, so the layout never has to choose a successor.
        QWidget* left = m_currentPage;
        const bool switched = switchToPage(page);
        if (auto* base = qobject_cast<BaseWidget*>(left); switched && base && base->isOneShot())
            destroyPage(left);
        writeLog(LogInfo, kLogTag, "goBack: switch to retained page %p (history left %d)",
                 static_cast<void*>(page), int(m_history.size()));
        return switched;
    }
    writeLog(LogInfo, kLogTag, "goBack: no valid history, caller handles fallback");
    return false;
}

void MainWindow::destroyPage(QWidget* page)
{
    if (!page)
        return;
    m_stack->removeWidget(page);
    retire(page);
    // The same page can be in the history several times, so the whole list is searched, backwards
    // because of the removals.
    for (qsizetype index = m_history.size() - 1; index >= 0; --index) {
        if (m_history.at(index) == page)
            m_history.removeAt(index);
    }
    if (m_currentPage == page)
        m_currentPage = nullptr;
    writeLog(LogInfo, kLogTag, "destroyPage: one-shot page %p destroyed on back (stack now %d)",
             static_cast<void*>(page), m_stack->count());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    WindowBase::closeEvent(event);
    emit hostClosed();
}

void MainWindow::showEvent(QShowEvent* event)
{
    WindowBase::showEvent(event);
    updateRestoreTracking();
}

void MainWindow::hideEvent(QHideEvent* event)
{
    WindowBase::hideEvent(event);
    // When the window takes a new native surface, as it does for its first Qt Quick view, it is
    // hidden and shown again within one call: only a hide still in force once the event loop
    // turns is one the user saw, and only a show after such a hide is a restore.
    QTimer::singleShot(0, this, &MainWindow::updateRestoreTracking);
}

void MainWindow::changeEvent(QEvent* event)
{
    WindowBase::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        updateRestoreTracking();
}

// Calls that find no change stop at the comparison, so one restore that raises both a show and a
// state event is reported once. The first show only sets m_shownBefore; minimizing then records
// the window as not visible, and the next return emits hostRestored.
void MainWindow::updateRestoreTracking()
{
    const bool visible = isVisible() && !isMinimized();
    if (visible == m_hostVisible)
        return;
    m_hostVisible = visible;
    if (!visible)
        return;
    if (!std::exchange(m_shownBefore, true))
        return;
    emit hostRestored();
}

}
