/*
 * Checks when page sessions begin and end as pages and overlays are shown, hidden, covered or
 * destroyed, and which reports that sends. A case drives the pages and the tracker, then reads the
 * analytics journal back with reports() and compares its codes and sessions with what the tracker
 * said. A pgin opens a session and the matching pgout carries the same id. reports() shuts the
 * analytics kit down, so it has to come after the last step whose report matters.
 */
#include "mainwindow/PageTracker.h"
#include "platform/Folders.h"
#include "sdk/pharox/PharoxClient.h"
#include "ui/page/BaseWidget.h"

#include <QCoreApplication>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

using lumiaro::PageTracker;
using nlohmann::json;

namespace {

class Page : public lumiaro::BaseWidget {
public:
    Page(PageId id, QWidget* parent)
        : BaseWidget(parent)
        , m_id(id)
    {
    }
    PageId pageId() const override { return m_id; }

private:
    PageId m_id;
};

/// A window whose native surface a case can drop, as Qt does when the window needs another kind.
class Host : public QWidget {
public:
    using QWidget::destroy;
};

struct Report {
    std::string code;
    std::string session;
};

/// Counts the page reports the analytics kit has been given since the fixture began.
class Tracking : public testing::Test {
protected:
    Tracking()
    {
        // A journal of its own: an earlier case's reports are gone.
        PharoxClient::ResetSDK();
        // The old journal is removed between the reset and the new start, so what reports() reads
        // begins with this case.
        std::filesystem::remove_all(platform::localAppDataFolder() / "lumiaro" / "pharox");
        PharoxClient::InitSDK({"QZ7TRM3HAPLE9V8D", 1, "", true, 10000, 1000, "", true});
        host.resize(800, 600);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    std::vector<Report> reports()
    {
        // The path is asked for before the kit is shut down, and the file is read after that. Each
        // line of it is one JSON event; an event without a page session gets an empty one.
        const std::string path = PharoxClient::JournalPath();
        PharoxClient::UninitSDK();
        std::vector<Report> found;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            const json event = json::parse(line);
            found.push_back({event["event_code"], event["params"].value("page_session", "")});
        }
        return found;
    }

    // Declared before the tracker, so at the end of a case the tracker is destroyed first, and
    // then the host with its pages.
    Host host;
    PageTracker tracker;
};

}

TEST_F(Tracking, AnOverlayTakesOverThePageAndGivesItBackWithANewSession)
{
    auto* page = new Page(PageId::BotChatPage, &host);
    page->show();
    tracker.trackPage(page);
    const std::string first = tracker.currentPageSession();
    EXPECT_EQ(first.size(), 32u);

    auto* overlay = new Page(PageId::SettingPage, page);
    overlay->show();
    tracker.trackOverlay(overlay);
    EXPECT_TRUE(tracker.hasVisibleOverlay());
    // While the overlay is in view, the current session is the overlay's and no longer the page's.
    EXPECT_EQ(tracker.currentPageSession(), tracker.sessionFor(int(PageId::SettingPage)));
    tracker.onHostOcclusionChanged(true);
    // Repeating the same state must report nothing: the occlusion gives one pgout for the settings
    // page, and clearing it one pgin.
    tracker.onHostOcclusionChanged(true);
    tracker.onHostOcclusionChanged(false);
    overlay->hide();
    // Hiding the overlay gives the page a new session. That is the seventh report, the second pgin
    // of the chat page.
    EXPECT_NE(tracker.currentPageSession(), first);
    EXPECT_FALSE(tracker.currentPageSession().empty());

    const std::vector<Report> seen = reports();
    const char* codes[] = {"pgin#bot_chat_page", "pgout#bot_chat_page", "pgin#setting_page",
                           "pgout#setting_page", "pgin#setting_page",   "pgout#setting_page",
                           "pgin#bot_chat_page"};
    ASSERT_EQ(seen.size(), std::size(codes));
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].code, codes[i]) << i;
    EXPECT_EQ(seen[0].session, first);
    EXPECT_EQ(seen[1].session, first) << "a pgout carries its pgin's session";
    EXPECT_EQ(seen[2].session, seen[3].session);
    EXPECT_NE(seen[3].session, seen[4].session) << "clearing the occlusion starts a new one";
}

TEST_F(Tracking, SilentPagesAndDestroyedPagesSendNothingAndTwoPagesHaveNoCurrentSession)
{
    // A page with the id None is tracked like the others but adds no line to the journal.
    auto* silent = new Page(PageId::None, &host);
    silent->show();
    tracker.trackPage(silent);
    auto* chat = new Page(PageId::BotChatPage, &host);
    auto* login = new Page(PageId::LoginPage, &host);
    chat->show();
    login->show();
    tracker.trackPage(chat);
    tracker.trackPage(login);
    EXPECT_TRUE(tracker.currentPageSession().empty()) << "two pages in view";
    delete login;
    EXPECT_TRUE(tracker.sessionFor(int(PageId::LoginPage)).empty());
    // With the login page deleted one page is left in view, so there is a current session again.
    // The deleted page sends no pgout, as the list of codes below shows.
    EXPECT_EQ(tracker.currentPageSession(), tracker.sessionFor(int(PageId::BotChatPage)));
    chat->hide();
    chat->show();

    const std::vector<Report> seen = reports();
    std::vector<std::string> codes;
    for (const Report& report : seen)
        codes.push_back(report.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"pgin#bot_chat_page", "pgin#login_page",
                                               "pgout#bot_chat_page", "pgin#bot_chat_page"}));
    EXPECT_EQ(PageTracker::pageIdName(int(PageId::NewUserGuidePage)), "new_user_guide_page");
    // An id without a name gives an empty string.
    EXPECT_TRUE(PageTracker::pageIdName(24).isEmpty());
}

TEST_F(Tracking, AWindowRenewingItsSurfaceKeepsThePagesSessionUnlessThePageStaysHidden)
{
    auto* page = new Page(PageId::HomePage, &host);
    page->show();
    tracker.trackPage(page);
    const std::string session = tracker.currentPageSession();

    // As for its first Qt Quick view: the window drops its native surface and shows again.
    host.destroy();
    host.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(tracker.currentPageSession(), session);

    // Dropped again, this time without a show to follow. The session outlasts the call and ends
    // when the event loop turns with the page still hidden.
    host.destroy();
    EXPECT_EQ(tracker.sessionFor(int(PageId::HomePage)), session) << "until the loop turns";
    QCoreApplication::processEvents();
    EXPECT_TRUE(tracker.sessionFor(int(PageId::HomePage)).empty());

    const std::vector<Report> seen = reports();
    // One pgin and one pgout for the whole case: the first renewal of the surface reported
    // nothing.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].code, "pgin#home_page");
    EXPECT_EQ(seen[1].code, "pgout#home_page");
    EXPECT_EQ(seen[1].session, session);
}
