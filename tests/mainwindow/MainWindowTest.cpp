#include "support/LogCapture.h"

#include "core/config/QvstConfig.h"
#include "mainwindow/MainWindow.h"
#include "ui/page/BaseWidget.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace lumiaro {

// An ordinary page, which stays mounted when the user goes back from it. It counts the window
// state notices it gets from its host.
class PlainPage : public BaseWidget {
    Q_OBJECT
public:
    explicit PlainPage(QWidget* parent)
        : BaseWidget(parent)
    {
    }
    PageId pageId() const override { return {}; }
    void onHostWindowStateChanged() override { ++stateChanges; }
    int stateChanges = 0;
};

// A page that is destroyed when the user goes back from it. mountPage passes its extra arguments
// ahead of the parent, so the number comes first in the constructor.
class OneShotPage : public BaseWidget {
    Q_OBJECT
public:
    OneShotPage(int number, QWidget* parent)
        : BaseWidget(parent)
        , number(number)
    {
    }
    PageId pageId() const override { return {}; }
    bool isOneShot() const override { return true; }
    const int number;
};

}

namespace {

using lumiaro::MainWindow;
using lumiaro::OneShotPage;
using lumiaro::PlainPage;
using Mount = MainWindow::Mount;

class HostWindow : public testing::Test {
protected:
    // Held by pointer so that a case can destroy the window early and open another.
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
};

}

TEST_F(HostWindow, MountingWithoutBackDeletesEveryPageAndTheHistory)
{
    QPointer<QWidget> first = window->mountPage<PlainPage>(Mount::WithoutBack);
    QPointer<QWidget> second = window->mountPage<PlainPage>(Mount::WithBack);
    QPointer<QWidget> third = window->mountPage<OneShotPage>(Mount::WithBack, 3);
    ASSERT_EQ(window->mountedPages().size(), 3);
    // Each mount with back pushed the page it covered: the first page, then the second.
    EXPECT_EQ(window->historySize(), 2);

    QSignalSpy added(window.get(), &MainWindow::pageAdded);
    QWidget* currentWhenAdded = nullptr;
    QObject::connect(window.get(), &MainWindow::pageAdded, window.get(),
                     [&] { currentWhenAdded = window->currentPage(); });
    auto* fresh = window->mountPage<PlainPage>(Mount::WithoutBack);
    EXPECT_EQ(added.count(), 1);
    // The variable also starts as null, so it is the signal count above that shows the slot ran.
    // Null then means that the old pages were gone and the new one was not yet current.
    EXPECT_EQ(currentWhenAdded, nullptr);
    EXPECT_EQ(window->currentPage(), fresh);
    EXPECT_EQ(fresh->stateChanges, 1);
    EXPECT_EQ(window->mountedPages(), QList<QWidget*>{fresh});
    EXPECT_EQ(window->historySize(), 0);

    // The case runs no event loop of its own, so the deferred deletes are delivered by hand; the
    // QPointers turn null with them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(third);
}

TEST_F(HostWindow, KeepsSixteenPagesToGoBackTo)
{
    QList<QWidget*> pages{window->mountPage<PlainPage>(Mount::WithoutBack)};
    // The 17 mounts push pages 0 to 16, one entry more than the limit of 16, so page 0 falls out.
    for (int i = 0; i < 17; ++i)
        pages << window->mountPage<PlainPage>(Mount::WithBack);
    EXPECT_EQ(window->historySize(), MainWindow::kHistoryLimit);

    int steps = 0;
    while (window->goBack())
        ++steps;
    EXPECT_EQ(steps, 16);
    // The oldest two never come back: the first was dropped, so the walk ends on the second.
    EXPECT_EQ(window->currentPage(), pages[1]);
}

TEST_F(HostWindow, GoesBackPastDeletedAndUnmountedPagesOnly)
{
    auto* home = window->mountPage<PlainPage>(Mount::WithoutBack);
    auto* gone = window->mountPage<PlainPage>(Mount::WithBack);
    auto* current = window->mountPage<PlainPage>(Mount::WithBack);
    window->pushHistory(current);
    auto* stranger = new PlainPage(nullptr);
    window->pushHistory(stranger);
    delete gone;

    // The history holds home, gone, current and stranger, and is walked from the end: stranger is
    // not mounted, current is already on show and gone is deleted, so home is reached. The entries
    // passed over are used up, which leaves the history empty.
    EXPECT_TRUE(window->goBack());
    EXPECT_EQ(window->currentPage(), home);
    EXPECT_EQ(window->historySize(), 0);
    // It has no parent, so the case deletes it itself.
    delete stranger;

    testing_support::LogCapture log;
    EXPECT_FALSE(window->goBack());
    EXPECT_EQ(window->currentPage(), home);
    EXPECT_EQ(log.count("goBack: no valid history, caller handles fallback"), 1);
}

TEST_F(HostWindow, DestroysAOneShotPageOnTheWayBack)
{
    auto* home = window->mountPage<PlainPage>(Mount::WithoutBack);
    QPointer<OneShotPage> once = window->mountPage<OneShotPage>(Mount::WithBack, 1);
    auto* later = window->mountPage<PlainPage>(Mount::WithBack);
    // The one-shot page now has an entry below the later page and is current as well. Going back
    // must land on the later page and leave just the home entry.
    window->bringBack(once);
    ASSERT_EQ(window->currentPage(), once);

    emit once->goBackRequested();
    EXPECT_EQ(window->currentPage(), later);
    EXPECT_EQ(window->mountedPages(), (QList<QWidget*>{home, later}));
    // Every entry of the one-shot page went with it.
    EXPECT_TRUE(window->goBack());
    EXPECT_EQ(window->currentPage(), home);
    EXPECT_FALSE(window->goBack());

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(once);
}

TEST_F(HostWindow, KeepsAnOrdinaryPageMountedBehindOnTheWayBack)
{
    auto* home = window->mountPage<PlainPage>(Mount::WithoutBack);
    auto* detail = window->mountPage<PlainPage>(Mount::WithBack);
    emit detail->goBackRequested();
    EXPECT_EQ(window->currentPage(), home);
    EXPECT_EQ(window->findPage<PlainPage>(), home);
    EXPECT_EQ(window->mountedPages().size(), 2);
    EXPECT_EQ(window->findPage<OneShotPage>(), nullptr);
}

TEST_F(HostWindow, BringsBackAMountedPage)
{
    auto* home = window->mountPage<PlainPage>(Mount::WithoutBack);
    auto* selection = window->mountPage<OneShotPage>(Mount::WithBack, 1);
    EXPECT_EQ(window->historySize(), 1);
    // The selection is already current, so the call succeeds without pushing an entry. Bringing
    // back home afterwards does push one.
    EXPECT_TRUE(window->bringBack(window->findPage<OneShotPage>()));
    EXPECT_EQ(window->historySize(), 1);
    EXPECT_TRUE(window->bringBack(home));
    EXPECT_EQ(window->historySize(), 2);
    EXPECT_EQ(window->currentPage(), home);
    EXPECT_FALSE(window->bringBack(nullptr));
    // Being a child of the window is not enough: a page that was never mounted is refused. Its
    // parent still deletes it.
    EXPECT_FALSE(window->switchToPage(new PlainPage(window.get())));
    EXPECT_EQ(window->currentPage(), home);
    (void)selection;
}

TEST_F(HostWindow, RemembersOnlyANormalSize)
{
    QvstStore& store = QvstConfig::instance().globalStore();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->resize(1280, 720);
    QSignalSpy settled(window.get(), &lumiaro::WindowBase::geometrySettled);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.getInt("MainWindow/Width") == 1280; }, 5000));
    EXPECT_EQ(store.getInt("MainWindow/Height"), 720);

    window->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMaximized(); }, 5000));
    // Cleared after the window is maximized, so the wait below ends on a geometry that settled
    // later. The stored width must still be the normal one then.
    settled.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settled.isEmpty(); }, 5000));
    EXPECT_EQ(store.getInt("MainWindow/Width"), 1280);

    // The first window goes before the second is made, so the new one can take its size from the
    // store alone.
    window.reset();
    MainWindow reopened;
    EXPECT_EQ(reopened.size(), QSize(1280, 720));
}

TEST_F(HostWindow, ReportsARestoreButNotTheFirstShow)
{
    QSignalSpy restored(window.get(), &MainWindow::hostRestored);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(restored.count(), 0);

    // A new native surface hides and shows the window within one call: no restore.
    window->hide();
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(restored.count(), 0);

    window->hide();
    // Letting the event loop turn while the window is hidden is what makes the next show count as
    // a restore.
    QCoreApplication::processEvents();
    window->show();
    EXPECT_EQ(restored.count(), 1);

    window->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMinimized(); }, 5000));
    window->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return restored.count() == 2; }, 5000));
}

TEST_F(HostWindow, OnlyHidesWhenClosed)
{
    QSignalSpy closed(window.get(), &MainWindow::hostClosed);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->close();
    // Closing is reported once and hides the window, while the object itself lives on.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "");
}

TEST_F(HostWindow, AWidgetFindsThePageSessionOfTheHostItIsShownInOnly)
{
    class ChatPage : public lumiaro::BaseWidget {
    public:
        using BaseWidget::BaseWidget;
        PageId pageId() const override { return PageId::BotChatPage; }
    };
    auto* page = window->mountPage<ChatPage>(Mount::WithoutBack);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* onPage = new QWidget(page);
    // Qt::Tool makes this a top-level window although the page is its parent, so the lookup has to
    // follow the parents beyond the window boundary.
    auto* ownWindow = new QWidget(page, Qt::Tool);
    QWidget elsewhere;

    const std::string session = window->pageSessionId(int(PageId::BotChatPage));
    EXPECT_EQ(session.size(), 32u);
    // The cast gives both sides the same base type, so the pointers can be compared.
    EXPECT_EQ(IHostWindow::of(onPage), static_cast<const IHostWindow*>(window.get()));
    EXPECT_EQ(IHostWindow::pageSessionIn(onPage, int(PageId::BotChatPage)), session);
    EXPECT_EQ(IHostWindow::pageSessionIn(ownWindow, int(PageId::BotChatPage)), session)
        << "a window of its own over the page still belongs to the host";
    EXPECT_EQ(IHostWindow::of(&elsewhere), nullptr);
    EXPECT_TRUE(IHostWindow::pageSessionIn(&elsewhere, int(PageId::BotChatPage)).empty());
}

#include "MainWindowTest.moc"
