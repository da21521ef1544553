/*
 * Checks where the chat page's background lies, when it takes the page's size and when its corners
 * are cut. The tests put a BackgroundSection on a plain QWidget and call fill, setShown and
 * followWindowState themselves, as the page has to. Corners are judged from the painted pixels,
 * not from a property.
 */
#include "chat/mainpage/BackgroundSection.h"
#include "ui/video/VideoPageBackground.h"

#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using lumiaro::chatpage::BackgroundSection;

namespace {

/// Whether the background's top-left corner is left transparent, as its rounded corners leave it.
bool cornerCut(const BackgroundSection& section)
{
    // grab() paints the view by itself, even while it is hidden, so nothing behind it can fill an
    // unpainted corner.
    return section.view()->grab().toImage().pixelColor(0, 0).alpha() == 0;
}

}

TEST(ChatPageBackground, ItLiesUnderThePartsFillsThePageAndShowsWithIt)
{
    QWidget host;
    auto* page = new QWidget(&host);
    page->resize(960, 540);
    // Made before the section, so creation order alone would put the background above it.
    auto* earlier = new QWidget(page);
    BackgroundSection section(page);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    EXPECT_EQ(section.view()->parentWidget(), page);
    EXPECT_LT(page->children().indexOf(section.view()), page->children().indexOf(earlier))
        << "the background is drawn first, under every part";
    EXPECT_EQ(section.view()->geometry(), page->rect());

    page->resize(1280, 720);
    EXPECT_NE(section.view()->geometry(), page->rect()) << "the page says when it is filled";
    section.fill();
    EXPECT_EQ(section.view()->geometry(), QRect(0, 0, 1280, 720));

    section.setShown(false);
    EXPECT_FALSE(section.view()->isVisible());
    section.setShown(true);
    EXPECT_TRUE(section.view()->isVisible());
}

TEST(ChatPageBackground, TheCornersAreRoundOnlyInAWindowOfNormalSize)
{
    const struct {
        const char* name;
        bool inHost;
        Qt::WindowState state;
        bool rounded;
    } cases[] = {
        {"in a window of normal size", true, Qt::WindowNoState, true},
        {"in a maximized window", true, Qt::WindowMaximized, false},
        {"in a full-screen window", true, Qt::WindowFullScreen, false},
        {"a window of its own", false, Qt::WindowNoState, false},
    };
    for (const auto& c : cases) {
        auto host = std::make_unique<QWidget>();
        QWidget* page = c.inHost ? new QWidget(host.get()) : host.get();
        page->resize(960, 540);
        BackgroundSection section(page);
        EXPECT_TRUE(cornerCut(section)) << c.name << ": made rounded";

        // The host is not shown here: the state is just recorded on it, and followWindowState has
        // to go by that.
        host->setWindowState(c.state);
        section.followWindowState();
        EXPECT_EQ(cornerCut(section), c.rounded) << c.name;

        host->setWindowState(Qt::WindowNoState);
        section.followWindowState();
        // A page that is its own window stays square even at normal size, so the expected value is
        // inHost.
        EXPECT_EQ(cornerCut(section), c.inHost) << c.name << ": restored";
    }
}
