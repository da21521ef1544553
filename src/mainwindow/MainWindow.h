#pragma once

#include "ui/window/IHostWindow.h"
#include "ui/window/WindowBase.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <string>
#include <utility>

class QStackedLayout;

namespace lumiaro {

class PageTracker;

/// The one top-level window of the program. It shows one full-window page at a time, with the
/// pages to go back to retained behind it; every page change of the program goes through it.
///
/// Closing only hides it: it lives until the process exits.
class MainWindow : public WindowBase, public IHostWindow {
    Q_OBJECT
    Q_INTERFACES(IHostWindow)

public:
    static constexpr int kHistoryLimit = 16;
    static constexpr const char* kEmptyStackBackground = ":/Lumiaro/resources/chat_bg.jpg";

    /// Whether the page that is current now stays mounted behind the new one.
    enum class Mount { WithoutBack, WithBack };

    MainWindow();

    /// A window in its normal state whose middle lies on no screen any more, as after its
    /// monitor went while it was hidden, is placed again as at start.
    void keepOnScreen();

    /// Constructs `Page` from `arguments` and the window, its parent, and makes it current.
    /// Without back, every page mounted before is deleted and the history is cleared.
    template <typename Page, typename... Arguments>
    Page* mountPage(Mount mount, Arguments&&... arguments)
    {
        prepareMount(mount);
        auto* page = new Page(std::forward<Arguments>(arguments)..., this);
        addMountedPage(page);
        return page;
    }
    /// The same for a page that `build` makes with the window's content area as its parent, for a
    /// page whose class this library cannot name. Null when `build` makes none.
    QWidget* mountBuiltPage(Mount mount, const std::function<QWidget*(QWidget* parent)>& build);

    /// The first mounted page of that class, or null.
    template <typename Page>
    Page* findPage() const
    {
        for (QWidget* page : mountedPages()) {
            if (auto* found = qobject_cast<Page*>(page))
                return found;
        }
        return nullptr;
    }

    /// Makes a mounted page current again, remembering the current one to go back to. False
    /// when it is not mounted.
    bool bringBack(QWidget* page);

    /// Forgets the oldest entry beyond the limit.
    void pushHistory(QWidget* page);
    /// Touches neither the history nor `pageAdded`. False for a page that is not mounted.
    bool switchToPage(QWidget* page);
    /// Returns to the newest retained page; a one-shot page is destroyed on the way out. False,
    /// with nothing changed, when there is none: the caller decides where to go.
    bool goBack();
    /// Removes the page for good, and every history entry of it.
    void destroyPage(QWidget* page);
    void connectGoBack(QWidget* page);

    QWidget* currentPage() const { return m_currentPage; }
    PageTracker* pageTracker() const { return m_tracker; }
    std::string pageSessionId(int pageId) const override;
    void trackOverlay(QWidget* overlay) override;
    QList<QWidget*> mountedPages() const;
    int historySize() const { return int(m_history.size()); }

signals:
    void hostClosed();
    /// Before the page becomes current, so that it is tracked before it shows.
    void pageAdded(QWidget* page);
    /// Shown again after being hidden or minimized; not on the first show.
    void hostRestored();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void prepareMount(Mount mount);
    void addMountedPage(QWidget* page);
    void removeAllPages();
    void makeCurrent(QWidget* page);
    void notifyCurrentPage();
    void loadEmptyStackBackground();
    void placeOnScreen();
    void rememberWindowSize();
    void updateRestoreTracking();

    QStackedLayout* m_stack = nullptr;
    PageTracker* m_tracker = nullptr;
    QWidget* m_currentPage = nullptr;
    QList<QPointer<QWidget>> m_history;
    bool m_hostVisible = false;
    bool m_shownBefore = false;
};

}
