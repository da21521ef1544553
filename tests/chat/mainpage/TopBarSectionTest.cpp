/*
 * Puts a top bar section on a page inside a shown host window and checks what the page and the
 * badge make of its signals. The tests emit the caption buttons' requests or apply a red dot to
 * the service, then read the page's counters, the section's signals and the badge's visibility.
 * The page also listens to its host's close signal, which lets a test tell the order in which the
 * two heard of a close. Red dot changes count only after the section has been told to follow them.
 */
#include "chat/mainpage/TopBarSection.h"
#include "chat/mainpage/ChatTopBar.h"
#include "mailbox/RedDotService.h"
#include "ui/page/BaseWidget.h"
#include "ui/strips/WindowControlWidget.h"
#include "ui/window/WindowBase.h"

#include "support/chat/ShownRoomPage.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using lumiaro::chatpage::TopBarSection;

namespace {

/// A page that counts the caption buttons' requests it gets, and whether the host window had
/// heard of a close before the page did.
class CountingPage : public lumiaro::BaseWidget {
public:
    explicit CountingPage(lumiaro::WindowBase& host)
        : host(host)
    {
        // The page is the connection's context object, so the counting ends when the page is
        // destroyed, even if the host still emits.
        QObject::connect(&host, &lumiaro::WindowBase::windowClosed, this,
                         [this] { ++hostHeardClose; });
    }

    PageId pageId() const override { return PageId{}; }
    bool handleMinimizeButton() override { return ++minimized, true; }
    bool handleMaximizeButton() override { return ++maximized, true; }
    bool handleCloseButton() override
    {
        // The order is kept as a snapshot at this moment. Comparing the two counters after the
        // event would show one each, whichever came first.
        hostHadHeardClose = hostHeardClose > 0;
        return ++closed, true;
    }

    lumiaro::WindowBase& host;
    int minimized = 0;
    int maximized = 0;
    int closed = 0;
    int hostHeardClose = 0;
    bool hostHadHeardClose = false;
};

/// The top bar section on a page of a host window, over a room of its own, as the page builds it.
struct TopBar {
    // The members are complete before this body runs, so the section already exists when the page
    // enters the layout and is shown.
    TopBar()
    {
        host.setCaptionBarVisible(false);
        auto* stack = new QVBoxLayout(host.contentArea());
        stack->setContentsMargins({});
        stack->addWidget(page);
        host.resize(960, 540);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    // Declaration order matters from here on: the room takes the three objects above it, the page
    // takes the host, and the section takes the page, the dots and the room.
    RedDotService redDots;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    lumiaro::ChatRoomViewModel room{nullptr, play, callVolume, globalVolume, nullptr};
    lumiaro::WindowBase host;
    CountingPage* page = new CountingPage(host);
    TopBarSection* section = new TopBarSection(page, &redDots, room.agents(), room.commerce());
};

}

TEST(ChatPageTopBar, TheWindowButtonsReachThePageAndACloseTellsTheHostWindowFirst)
{
    TopBar t;
    WindowControlWidget* buttons = t.section->bar()->windowButtons();
    ASSERT_EQ(buttons->parentWidget(), t.page);

    emit buttons->minimizeRequested();
    emit buttons->maximizeRequested();
    EXPECT_EQ(t.page->minimized, 1);
    EXPECT_EQ(t.page->maximized, 1);
    EXPECT_EQ(t.page->closed, 0);

    emit buttons->closeRequested();
    EXPECT_EQ(t.page->closed, 1);
    EXPECT_EQ(t.page->hostHeardClose, 1);
    EXPECT_TRUE(t.page->hostHadHeardClose);
    EXPECT_EQ(t.page->minimized, 1);
    EXPECT_EQ(t.page->maximized, 1);
}

TEST(ChatPageTopBar, TheBadgeWearsTheHomeDotOnlyOnceThePageFollowsIt)
{
    TopBar t;
    QLabel* badge = t.section->bar()->mailBadge();
    QSignalSpy changed(t.section, &TopBarSection::homeRedDotChanged);
    // The spy is already listening, so the count of 1 after the next dot proves that this one,
    // applied before following, emitted nothing.
    t.redDots.applyRedDot(nexo::qz::common::RED_POS_HOME_MSG, false);

    t.section->followHomeDot();
    t.redDots.applyRedDot(nexo::qz::common::RED_POS_HOME_MSG, true);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    EXPECT_TRUE(badge->isVisible());

    t.redDots.applyRedDot(nexo::qz::common::RED_POS_HOME_MSG, false);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_FALSE(badge->isVisible());

    QSignalSpy home(t.section, &TopBarSection::homeClicked);
    QTest::mouseClick(t.section->bar()->homeButton(), Qt::LeftButton);
    EXPECT_EQ(home.count(), 1);
}
