/*
 * Checks the tray message card in two parts: static geometry worked out on made-up rectangles
 * without a window, and a real card on the primary screen driven through its view model. Pushes
 * fill the labels, a hover request opens the card, and the card hands its frame and its clicks
 * back to the model. The window cases share one set-up that places a pretend icon and begins a
 * session, without which a hover opens nothing.
 */
#include "float/tray/TrayMessagePreview.h"
#include "account/AgentInfoManager.h"
#include "float/tray/TrayPreviewViewModel.h"
#include "support/AtScale.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using lumiaro::TrayMessagePreview;
using lumiaro::TrayPreviewViewModel;
using lumiaro::TrayPushContent;
using Edge = TrayMessagePreview::Edge;

const QRect kScreen(0, 0, 1920, 1080);

// The tie is the icon at (1900, 1060): its last column is 1918 and its last row 1078, each one
// short of the screen's 1919 and 1079, so only the order of preference decides for the bottom. A
// null icon rectangle has no nearest edge and gives EdgeUnknown.
TEST(TrayMessagePreview, FindsTheTaskbarEdgeFromTheReservedAreaElseTheNearestScreenEdge)
{
    struct Case {
        QRect available;
        QRect icon;
        int edge;
    };
    const Case cases[] = {
        {QRect(0, 0, 1920, 1040), QRect(1800, 1050, 24, 24), Edge::EdgeBottom},
        {QRect(0, 40, 1920, 1040), QRect(1800, 8, 24, 24), Edge::EdgeTop},
        {QRect(60, 0, 1860, 1080), QRect(10, 900, 24, 24), Edge::EdgeLeft},
        {QRect(0, 0, 1860, 1080), QRect(1880, 900, 24, 24), Edge::EdgeRight},
        // Nothing reserved: the nearest edge; ties go bottom, right, top, left.
        {kScreen, QRect(1890, 500, 20, 20), Edge::EdgeRight},
        {kScreen, QRect(1900, 1060, 19, 19), Edge::EdgeBottom},
        {kScreen, QRect(), Edge::EdgeUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrayMessagePreview::taskbarEdge(c.icon, kScreen, c.available), c.edge)
            << c.icon.x() << "," << c.icon.y();
}

// QRect::center() rounds down, so the first icon, spanning 1000 to 1023, has its centre at 1011,
// and 1011 - 120 gives 891; above it, 1050 - 10 - 110 gives 930. In the flipped case 50 - 10 - 110
// is -70, and clamping that to 0 would lay the card over the icon, so it goes to 50 + 24 + 10 =
// 84. For the left edge 10 + 24 + 10 = 44 is clamped to 60, where the available area begins.
TEST(TrayMessagePreview, SitsBesideTheIconAwayFromTheTaskbarAndFlipsWhenClampedAcrossIt)
{
    const QSize size(240, 110);
    struct Case {
        QRect icon;
        int edge;
        QRect available;
        QPoint topLeft;
    };
    const Case cases[] = {
        // Above the icon, centred on it, 10 px away.
        {QRect(1000, 1050, 24, 24), Edge::EdgeBottom, QRect(0, 0, 1920, 1040), QPoint(891, 930)},
        // Pushed in from the right edge, still above.
        {QRect(1900, 1050, 20, 20), Edge::EdgeBottom, QRect(0, 0, 1920, 1040), QPoint(1680, 930)},
        // No room above: below the icon instead, clamped into the area.
        {QRect(1000, 50, 24, 24), Edge::EdgeBottom, QRect(0, 0, 1920, 1040), QPoint(891, 84)},
        {QRect(1800, 8, 24, 24), Edge::EdgeTop, QRect(0, 40, 1920, 1040), QPoint(1680, 42)},
        {QRect(10, 500, 24, 24), Edge::EdgeLeft, QRect(60, 0, 1860, 1080), QPoint(60, 456)},
        {QRect(1880, 500, 24, 24), Edge::EdgeRight, QRect(0, 0, 1860, 1080), QPoint(1620, 456)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrayMessagePreview::placement(c.icon, size, c.edge, 10, c.available), c.topLeft)
            << c.icon.x() << "," << c.icon.y() << " edge " << c.edge;
}

// Compares the whole text, so an elided label is not found by its full wording. Gives the first
// match, or null when there is none.
QLabel* labelWithText(QWidget& widget, const QString& text)
{
    for (QLabel* label : widget.findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

// The order of the members matters: the preview holds a pointer to the model and the model one to
// the agents, so each is built after, and destroyed before, what it points to.
struct Shown {
    AgentInfoManager agents;
    TrayPreviewViewModel model;
    TrayMessagePreview preview{&model};
    QRect icon;

    Shown()
    {
        model.setAgents(&agents);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        icon = QRect(available.right() - 60, available.bottom() - 30, 24, 24);
        model.setTrayRectProvider([this] { return icon; });
        // The cursor stays at the origin, away from the icon in the lower right corner, so polling
        // reports no hover and the cases open the card by calling OnHoverEntered themselves.
        model.setCursorProvider([] { return QPoint(); });
        model.BeginSession();
    }
};

TEST(TrayMessagePreview, ShowsThe240By110CardWithPlainTextAndAFixedBadge)
{
    Shown s;
    ASSERT_DOUBLE_EQ(s.preview.currentScale(), 1.0) << "the private desktop runs at 96 dpi";
    TrayPushContent push;
    push.title = QStringLiteral("Mira");
    push.content = QStringLiteral("<b>hi</b>");
    // Three pushes raise the unread count, yet the badge looked for below still reads 1.
    for (int i = 0; i < 3; ++i)
        s.model.OnPushArrived(push);
    s.model.OnHoverEntered();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.preview));
    EXPECT_EQ(s.preview.size(), QSize(240, 110));
    QLabel* content = labelWithText(s.preview, push.content);
    ASSERT_NE(content, nullptr) << "server text is shown as it came";
    EXPECT_EQ(content->textFormat(), Qt::PlainText);
    EXPECT_NE(labelWithText(s.preview, QStringLiteral("1")), nullptr);
    EXPECT_NE(labelWithText(s.preview, QStringLiteral("前往查看")), nullptr);
    // The frame reported back is grown towards the taskbar below, 10 px at both ends.
    const QRect frame = s.preview.geometry();
    // QRect::bottom() is the last row inside the card, hence the added 1 before the gap of 10.
    EXPECT_EQ(frame.bottom() + 1 + 10, s.icon.top()) << "10 px above the icon";
    EXPECT_EQ(s.model.PreviewRect(), frame.adjusted(0, -10, 0, 10));
    // The card must not take the focus from the window the user is working in.
    EXPECT_FALSE(s.preview.isActiveWindow());
}

TEST(TrayMessagePreview, ShowsAPlaceholderTextAndElidesLongLines)
{
    Shown s;
    TrayPushContent push;
    push.title = QString(60, QLatin1Char('N'));
    s.model.OnPushArrived(push);
    // The push has no content, which brings up the placeholder. The labels are filled as the push
    // arrives, so the card need not be shown first.
    EXPECT_NE(labelWithText(s.preview, QStringLiteral("[新消息]")), nullptr);
    bool elided = false;
    for (QLabel* label : s.preview.findChildren<QLabel*>())
        if (label->text().endsWith(QChar(0x2026))) {
            elided = true;
            // The width is measured with the label's own font, since the number of letters that
            // fit depends on it.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), 150);
        }
    EXPECT_TRUE(elided);
}

TEST(TrayMessagePreview, HidesOnItsViewModelAndReportsClicks)
{
    Shown s;
    s.model.OnPushArrived(TrayPushContent{});
    s.model.OnHoverEntered();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.preview));
    QSignalSpy gotos(&s.model, &TrayPreviewViewModel::GotoRequested);
    QWidget* gotoRow = labelWithText(s.preview, QStringLiteral("前往查看"))->parentWidget();
    // The click goes to the row that holds the label, so the whole row has to react and not just
    // its text.
    QTest::mouseClick(gotoRow, Qt::LeftButton);
    EXPECT_EQ(gotos.count(), 1);
    EXPECT_FALSE(s.preview.isVisible());
    EXPECT_FALSE(s.model.isShown());
}

TEST(TrayMessagePreview, ShowsTheWholeAvatarInItsCircleOnAScaledScreen)
{
    // The ratio is the application's, read once as it starts: the check runs in a process of its
    // own at one and a half times the scale.
    EXPECT_TRUE(test::passesAtScale("TrayMessagePreview.DISABLED_AvatarAtAScale", "1.5"));
}

/// Started by the case above only.
TEST(TrayMessagePreview, DISABLED_AvatarAtAScale)
{
    // The DISABLED_ prefix keeps GoogleTest from running this case in an ordinary run, where the
    // ratio would not be 1.5.
    ASSERT_EQ(qGuiApp->devicePixelRatio(), 1.5);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("avatar.png"));
    QImage opaque(120, 120, QImage::Format_RGB32);
    opaque.fill(Qt::red);
    ASSERT_TRUE(opaque.save(path));

    Shown s;
    TrayPushContent push;
    push.title = QStringLiteral("Mira");
    push.avatarUrl = path;
    s.model.OnPushArrived(push);
    s.model.OnHoverEntered();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.preview));
    // Picks the avatar by its size of 36 by 36 and a picture whose centre has next to no green, as
    // pure red has none. Any other picture in that place is passed over, so the wait below lasts
    // until the pushed one is set.
    const auto redAvatar = [&]() -> QLabel* {
        for (QLabel* label : s.preview.findChildren<QLabel*>()) {
            const QImage picture = label->pixmap().toImage();
            if (label->size() == QSize(36, 36) && !picture.isNull()
                && picture.pixelColor(picture.rect().center()).green() < 60)
                return label;
        }
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return redAvatar() != nullptr; })) << "the avatar never came";
    QLabel* avatar = redAvatar();
    const QImage shown = avatar->pixmap().toImage();
    EXPECT_EQ(shown.devicePixelRatio(), 1.5);
    // 36 logical pixels times 1.5 make 54. The circle then has its centre near (27, 27) and a
    // radius of 27; a picture drawn only 36 pixels wide from the corner would leave (40, 40) and
    // (50, 27) empty.
    EXPECT_EQ(shown.size(), QSize(54, 54)) << "drawn at the screen's pixels";
    // Inside the circle, also towards its lower right, the picture is there and opaque.
    for (const QPoint inside : {QPoint(27, 27), QPoint(40, 40), QPoint(27, 50), QPoint(50, 27)})
        EXPECT_EQ(shown.pixelColor(inside).alpha(), 255) << inside.x() << "," << inside.y();
    // (1, 1) lies about 37 pixels from the centre and (52, 52) about 35, both beyond the radius of
    // 27.
    for (const QPoint outside : {QPoint(1, 1), QPoint(52, 52)})
        EXPECT_EQ(shown.pixelColor(outside).alpha(), 0) << outside.x() << "," << outside.y();
}

}
