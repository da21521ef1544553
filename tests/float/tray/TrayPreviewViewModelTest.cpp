/*
 * Checks the logic behind the tray preview without a window. The detector polls a cursor against
 * the icon and the open preview and reports entering and leaving; the model turns that into show
 * and hide requests, counts pushes in a session and remembers a close by the user. Icon, cursor
 * and clock come from callbacks, so the cases move them at will and call the poll and the slots
 * directly.
 */
#include "float/tray/TrayPreviewViewModel.h"
#include "account/AgentInfoManager.h"
#include "core/config/UserConfig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

namespace {

using lumiaro::TrayHoverDetector;
using lumiaro::TrayPreviewViewModel;
using lumiaro::TrayPushContent;

// Covers columns 1000 to 1023 and rows 1050 to 1073, as QRect counts its last row and column as
// inside.
const QRect kIcon(1000, 1050, 24, 24);

// An empty title stands for a push that names nobody; the other fields are filled so that a case
// can clear just the one it is about.
TrayPushContent push(const QString& content, const QString& title = QStringLiteral("Mira"))
{
    TrayPushContent p;
    p.title = title;
    p.avatarUrl = QStringLiteral("https://cdn.example/a.png");
    p.content = content;
    p.jumpUrl = QStringLiteral("vyr://chat?agent_id=7");
    p.exposureStatUrls = {QStringLiteral("https://stat.example/e")};
    return p;
}

// Both callbacks read the members at each call, so assigning `tray` or `cursor` takes effect at
// the next poll or hover. No session is begun here: the cases that need one do so themselves.
struct Fixture {
    AgentInfoManager agents;
    TrayPreviewViewModel model;
    QRect tray = kIcon;
    QPoint cursor{0, 0};

    Fixture()
    {
        model.setAgents(&agents);
        model.setTrayRectProvider([this] { return tray; });
        model.setCursorProvider([this] { return cursor; });
    }
    /// One poll with the cursor at `at`.
    void pollAt(QPoint at)
    {
        cursor = at;
        model.hover()->OnPoll();
    }
};

TEST(TrayHoverDetector, CountsTheIconAndTheOpenPreviewBordersIncludedAsInside)
{
    struct Case {
        QRect icon;
        QRect preview;
        QPoint cursor;
        bool inside;
    };
    // Its last row is 1049, directly above the icon's first row 1050, so a cursor on its way from
    // one to the other crosses no gap.
    const QRect preview(900, 920, 240, 130);
    const Case cases[] = {
        {kIcon, {}, kIcon.topLeft(), true},
        {kIcon, {}, kIcon.bottomRight(), true},
        {kIcon, {}, kIcon.bottomRight() + QPoint(1, 0), false},
        {kIcon, preview, preview.topLeft(), true},
        {{}, preview, QPoint(950, 950), true},
        // A null icon rectangle (icon in the overflow area) never counts.
        {{}, {}, QPoint(0, 0), false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh detector, because whether the cursor is hovering is remembered
        // between polls.
        TrayHoverDetector detector(nullptr);
        detector.iconRectProvider = [&] { return c.icon; };
        detector.previewRectProvider = [&] { return c.preview; };
        detector.cursorProvider = [&] { return c.cursor; };
        QSignalSpy entered(&detector, &TrayHoverDetector::HoverEntered);
        detector.OnPoll();
        // The second poll finds the cursor where it was. Entering is reported on the change only,
        // so the count stays at 1.
        detector.OnPoll();
        EXPECT_EQ(entered.count(), c.inside ? 1 : 0) << c.cursor.x() << "," << c.cursor.y();
        EXPECT_EQ(detector.hovering, c.inside);
    }
}

TEST(TrayHoverDetector, ReportsLeavingOnlyWhenTheCursorStaysOutFor150Ms)
{
    Fixture f;
    TrayHoverDetector& detector = *f.model.hover();
    QSignalSpy left(&detector, &TrayHoverDetector::HoverLeft);
    f.pollAt(kIcon.center());
    f.pollAt(QPoint(10, 10));
    EXPECT_TRUE(detector.leaveTimer.isActive());
    EXPECT_EQ(detector.leaveTimer.interval(), 150);
    // Back inside before the timer ran out: the leave is forgotten.
    f.pollAt(kIcon.center());
    EXPECT_FALSE(detector.leaveTimer.isActive());
    // Called by hand as though the timeout had still come through: with the cursor back inside it
    // must not report a leave.
    detector.OnLeaveTimeout();
    EXPECT_EQ(left.count(), 0);

    f.pollAt(QPoint(10, 10));
    // The limit of 1000 ms only leaves room for a slow machine; the timer itself runs 150 ms.
    EXPECT_TRUE(left.wait(1000));
    EXPECT_EQ(left.count(), 1);
}

TEST(TrayPreviewViewModel, ShowsOnHoverOnlyInASessionWithAValidTrayRectangle)
{
    Fixture f;
    QSignalSpy shows(&f.model, &TrayPreviewViewModel::ShowRequested);
    f.model.OnHoverEntered();
    EXPECT_EQ(shows.count(), 0) << "no session yet";

    f.model.BeginSession();
    EXPECT_TRUE(f.model.hover()->pollTimer.isActive());
    testing_support::LogCapture log;
    f.tray = QRect();
    f.model.OnHoverEntered();
    // The second hover with a null rectangle is refused as well but writes no further line, so
    // repeated hovering does not fill the log.
    f.model.OnHoverEntered();
    EXPECT_EQ(shows.count(), 0);
    EXPECT_EQ(log.count("action=preview_geometry_empty, reason=preview_geometry_empty"), 1);

    f.tray = kIcon;
    f.model.OnHoverEntered();
    EXPECT_EQ(shows.count(), 1);
}

TEST(TrayPreviewViewModel, CountsMessagesOfASessionAndAnnouncesExposureOncePerContent)
{
    Fixture f;
    QSignalSpy exposed(&f.model, &TrayPreviewViewModel::PreviewExposed);
    f.model.BeginSession();
    f.model.OnPushArrived(push(QStringLiteral("first")));
    const QRect frame(890, 920, 240, 130);
    f.model.OnShown(frame);
    EXPECT_EQ(f.model.PreviewRect(), frame);
    // The same content shown again is no new exposure. Only the next push makes another one
    // possible.
    f.model.OnShown(frame);
    EXPECT_EQ(exposed.count(), 1);

    testing_support::LogCapture log;
    TrayPushContent second = push(QStringLiteral("second"), QString());
    second.avatarUrl.clear();
    second.jumpUrl.clear();
    // The card counts as shown at this point, so the push refreshes it in place and the line
    // carries the new count of 2.
    f.model.OnPushArrived(second);
    EXPECT_EQ(f.model.unread(), 2);
    EXPECT_EQ(f.model.contentText(), QStringLiteral("second"));
    // The jump URL is always taken, the name only when there is one.
    EXPECT_TRUE(f.model.jumpUrlText().isEmpty());
    EXPECT_EQ(log.count("action=preview_refresh, reason=preview_refresh_push, unread=2"), 1);
    f.model.OnShown(frame);
    EXPECT_EQ(exposed.count(), 2);

    QSignalSpy hides(&f.model, &TrayPreviewViewModel::HideRequested);
    // Ending the session asks for the card to be hidden, clears what the pushes left behind and
    // stops the polling.
    f.model.EndSession();
    EXPECT_EQ(hides.count(), 1);
    EXPECT_EQ(f.model.unread(), 0);
    EXPECT_TRUE(f.model.contentText().isEmpty());
    EXPECT_TRUE(f.model.nameText().isEmpty());
    EXPECT_TRUE(f.model.exposureUrls().isEmpty());
    EXPECT_FALSE(f.model.isShown());
    EXPECT_FALSE(f.model.hover()->pollTimer.isActive());
}

TEST(TrayPreviewViewModel, AClosedPreviewResumesOnlyForDifferentContentASecondLater)
{
    Fixture f;
    qint64 skippedMs = 0;
    // Real time plus an offset held by reference: changing the offset moves the model's clock
    // without waiting.
    f.model.setClock([&] { return QDateTime::currentMSecsSinceEpoch() + skippedMs; });
    f.model.BeginSession();
    f.model.OnPushArrived(push(QStringLiteral("hello")));
    QSignalSpy closes(&f.model, &TrayPreviewViewModel::CloseRequested);
    f.model.OnCloseClicked();
    EXPECT_EQ(closes.count(), 1);
    EXPECT_TRUE(f.model.isClosedByUser());
    EXPECT_TRUE(f.model.wasClicked());

    // The end of the session keeps the close.
    f.model.EndSession();
    EXPECT_TRUE(f.model.isClosedByUser());

    f.model.OnPushArrived(push(QStringLiteral("other, too soon")));
    EXPECT_TRUE(f.model.isClosedByUser());
    skippedMs += 1010; // Past the second of the wall clock after which a new push reopens.
    // Compared with the content at the time of the close, which is kept apart from the shown text,
    // as the end of the session has cleared that. The push that came too soon has not taken its
    // place either, or "hello" would count as different here.
    f.model.OnPushArrived(push(QStringLiteral("hello")));
    EXPECT_TRUE(f.model.isClosedByUser()) << "the same content as when closed";
    f.model.OnPushArrived(push(QStringLiteral("news")));
    EXPECT_FALSE(f.model.isClosedByUser());

    // Closed again, then the clock is set back an hour: the close lies ahead of it, and holds
    // back no new content.
    f.model.OnCloseClicked();
    skippedMs -= 3'600'000;
    // The time since the close is now about minus one hour. Taken simply as less than a second, it
    // would keep the preview closed until the clock had caught up.
    f.model.OnPushArrived(push(QStringLiteral("later")));
    EXPECT_FALSE(f.model.isClosedByUser());
}

TEST(TrayPreviewViewModel, AClosedPreviewDoesNotOpenOnHoverAndAGotoClickHidesIt)
{
    Fixture f;
    f.model.BeginSession();
    f.model.OnPushArrived(push(QStringLiteral("hello")));
    f.model.OnShown(QRect(890, 920, 240, 130));
    QSignalSpy gotos(&f.model, &TrayPreviewViewModel::GotoRequested);
    QSignalSpy hides(&f.model, &TrayPreviewViewModel::HideRequested);
    f.model.OnGotoClicked();
    EXPECT_EQ(gotos.count(), 1);
    EXPECT_EQ(hides.count(), 1);
    // A hidden card must give a null rectangle, or the detector would go on counting its old place
    // as inside.
    EXPECT_TRUE(f.model.PreviewRect().isNull());

    f.model.OnCloseClicked();
    QSignalSpy shows(&f.model, &TrayPreviewViewModel::ShowRequested);
    // The session is running and the icon rectangle is valid, so neither of them explains the
    // missing show.
    f.model.OnHoverEntered();
    EXPECT_EQ(shows.count(), 0);
}

TEST(TrayPreviewViewModel, TakesTheDefaultCharacterFromTheSignedInUsersOwnStore)
{
    UserConfig::setUserId(QStringLiteral("tray-user"));
    // Stored for the user set just before, so the order of these two calls matters.
    UserConfig::setCurrentAgentId(QStringLiteral("agent-42"));
    Fixture f;
    f.model.OnPushArrived(push(QStringLiteral("hi"), QString()));
    // The jump URL of the push names agent 7, but the id comes from the user's stored choice.
    EXPECT_EQ(f.model.agentIdText(), QStringLiteral("agent-42"));

    UserConfig::setUserId(QStringLiteral("someone-else"));
    f.model.OnPushArrived(push(QStringLiteral("hi"), QString()));
    EXPECT_TRUE(f.model.agentIdText().isEmpty()) << "another user's choice is not theirs";
    // The user id is shared by the whole process; left set, it would reach the cases that run
    // after this one.
    UserConfig::setUserId({});
}

}
