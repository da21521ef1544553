/*
 * Checks the mailbox's small widgets one by one, without a server or a signed-in user: the list
 * preview, the body text, the reward tiles, the action button and the empty view. The widgets are
 * children of a DesignWindow, whose size sets their scale, so at 1920 by 1080 the expected
 * coordinates are plain design pixels. Cases feed a widget directly and read back its geometry,
 * text or counters; two of them use other window sizes to check the scaling.
 */
#include "mailbox/views/MailboxActionButtonWidget.h"
#include "mailbox/views/MailboxContentTextWidget.h"
#include "mailbox/views/MailboxEmptyWidget.h"
#include "mailbox/views/MailboxListItem.h"
#include "mailbox/views/MailboxRewardWidget.h"
#include "support/server/Wait.h"
#include "ui/text/ElideLabel.h"

#include <QEnterEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using ActionState = MailboxActionButtonWidget::ActionState;

/// A window of the design's width unless told otherwise: there one design pixel is one pixel.
struct DesignWindow {
    // Returns once the window has really taken the requested size, because widgets built on it
    // afterwards take their scale from it.
    explicit DesignWindow(int width = 1920, int height = 1080)
    {
        // Kept out of the window manager's hands: a busy one has shown it at a size of its own,
        // and once never gave it back the size asked for.
        window.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        window.resize(width, height);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(test::waitUntil([&] { return window.size() == QSize(width, height); }));
    }
    QWidget window;
};

// The period is optional and the first field stays empty; the count is the same for all rewards.
MailboxRewardWidget::RewardItem reward(const char* name, const char* period = "")
{
    return {QString(), QString::fromUtf8(period), QString::fromUtf8(name), QStringLiteral("x 1")};
}

}

TEST(MailboxParts, LineBreaksInEitherSpellingBecomeBreaksInTheBodyAndOneSpaceInThePreview)
{
    const QString content = QStringLiteral("a\\n\\nb");
    EXPECT_EQ(MailboxListItem::previewOf(content), QStringLiteral("a b"));
    // Real and typed-out breaks in one run still give a single space.
    EXPECT_EQ(MailboxListItem::previewOf(QStringLiteral("a\n\\n\nb")), QStringLiteral("a b"));
    DesignWindow host;
    MailboxContentTextWidget body(&host.window);
    body.resize(400, 10);
    body.setText(content);
    // The body, unlike the preview, keeps both breaks, so a blank line stays a blank line.
    EXPECT_EQ(body.text(), QStringLiteral("a\n\nb"));
    // Breaks at the end are dropped in either spelling, so they add no empty height under the
    // text.
    body.setText(QStringLiteral("tail\n\\n\n"));
    EXPECT_EQ(body.text(), QStringLiteral("tail"));
}

TEST(MailboxParts, TheSameTextLaysTheBodyOutOnce)
{
    DesignWindow host;
    MailboxContentTextWidget body(&host.window);
    body.setText(QStringLiteral("once"));
    // The count is taken after the first text, so only a layout caused by repeating it would show.
    const int layouts = body.layoutCount();
    body.setText(QStringLiteral("once"));
    EXPECT_EQ(body.layoutCount(), layouts);
}

TEST(MailboxParts, RewardTilesFillTwoColumnsWithALineBetweenThem)
{
    DesignWindow host;
    MailboxRewardWidget section(&host.window);
    section.resize(600, 10);
    section.setRewards({reward("one")});
    ASSERT_EQ(section.tiles().size(), 1);
    // The tiles start 60 pixels down, and one tile is 188 by 86.
    EXPECT_EQ(section.tiles()[0]->geometry(), QRect(0, 60, 188, 86));
    EXPECT_FALSE(section.hasSeparator());
    // The height is that offset plus one row of tiles, 146; the 10 given to resize() plays no
    // part.
    EXPECT_EQ(section.sizeHint().height(), 60 + 86);

    section.setRewards({reward("one"), reward("two"), reward("three", "3天")});
    ASSERT_EQ(section.tiles().size(), 3);
    // The second column starts at 188 + 40 = 228, a gap of 40 after the first tile.
    EXPECT_EQ(section.tiles()[1]->pos(), QPoint(228, 60));
    // The third reward opens a second row 100 lower, which leaves 14 pixels between tiles 86 high.
    EXPECT_EQ(section.tiles()[2]->pos(), QPoint(0, 60 + 100));
    EXPECT_TRUE(section.hasSeparator());
    // The line starts 6 pixels below the top of the tiles and runs to the foot of the last row: 60
    // + 100 + 86 = 246.
    EXPECT_EQ(section.separatorTop(), 66);
    EXPECT_EQ(section.separatorBottom(), 60 + 86 + 100);
    // Without rewards the section hides and asks for no height, so no gap is left in its place.
    section.setRewards({});
    EXPECT_TRUE(section.isHidden());
    EXPECT_EQ(section.sizeHint().height(), 0);
}

TEST(MailboxParts, ARewardsLongNameEndsInAnEllipsisBesideItsIcon)
{
    DesignWindow host;
    MailboxRewardWidget section(&host.window);
    section.resize(600, 10);
    const QString longName = QStringLiteral("夏日海滩限定泳装皮肤");
    section.setRewards({reward("星光币"), reward("夏日海滩限定泳装皮肤", "30天")});
    ASSERT_EQ(section.tiles().size(), 2);
    const struct {
        QString shown;
        bool shortened;
    } cases[] = {{QStringLiteral("星光币"), false}, {longName, true}};
    for (int i = 0; i < 2; ++i) {
        const QWidget* tile = section.tiles()[i];
        const QLabel* name = nullptr;
        // The name has no accessor and is found by its place in the tile, (99, 20). Moving it in
        // the layout means changing it here too.
        for (const QLabel* label : tile->findChildren<QLabel*>())
            if (label->geometry().topLeft() == QPoint(80 + 19, 6 + 14))
                name = label;
        ASSERT_TRUE(name) << i;
        // Measured on the text as shown, after shortening, so it holds for the short and the long
        // name alike.
        EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width()) << i;
        EXPECT_LE(name->geometry().right(), tile->width()) << i;
        if (cases[i].shortened) {
            EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
            // Without its last character, the ellipsis, the text must be an unchanged beginning of
            // the full name.
            EXPECT_TRUE(longName.startsWith(name->text().chopped(1)));
        } else {
            EXPECT_EQ(name->text(), cases[i].shown);
        }
    }
}

TEST(MailboxParts, ARewardsNameThatFitsTheDesignShowsWholeInAWindowOfAnySize)
{
    // Rounded at a smaller scale, the font grows a little more than the room beside the icon.
    const QString name = QStringLiteral("体力药水");
    for (const int width : {1920, 1600, 1440, 1280}) {
        // The height follows at 16:9, so 1280 gives 720 and the window keeps the design's
        // proportions at a smaller scale.
        DesignWindow host(width, width * 9 / 16);
        MailboxRewardWidget section(&host.window);
        section.resize(width / 3, 10);
        section.setRewards({reward("体力药水")});
        ASSERT_EQ(section.tiles().size(), 1);
        const QWidget* tile = section.tiles()[0];
        const auto* label = tile->findChild<ElideLabel*>();
        ASSERT_TRUE(label) << width;
        // The exact name is expected, so an ellipsis forced by a pixel of rounding fails here.
        EXPECT_EQ(label->text(), name) << width;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << width;
        EXPECT_LE(label->geometry().right(), tile->width()) << width;
    }
}

TEST(MailboxParts, OnlyAClaimButtonHoversAndAClaimedOneTakesNoClick)
{
    DesignWindow host;
    // The Goto row tells the two flags apart: it takes a click but does not hover, so hovering
    // cannot follow from being clickable.
    const struct {
        ActionState state;
        bool clickable;
        bool hovers;
        int clicks;
    } cases[] = {
        {ActionState::Claim, true, true, 1},
        {ActionState::Goto, true, false, 1},
        {ActionState::Claimed, false, false, 0},
    };
    for (const auto& [state, clickable, hovers, clicks] : cases) {
        MailboxActionButtonWidget button(&host.window);
        button.resize(470, 78);
        button.state = state;
        button.clickable = clickable;
        button.show();
        QSignalSpy clicked(&button, &MailboxActionButtonWidget::clicked);
        // Sent by hand, so the result does not hang on where the real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&button, &enter);
        EXPECT_EQ(button.hovered, hovers);
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(clicked.count(), clicks);
    }
}

TEST(MailboxParts, TheEmptyViewRescalesOnlyForANewScaleOrRatio)
{
    DesignWindow host;
    MailboxEmptyWidget empty(&host.window);
    empty.show();
    // Showing the widget may already have rescaled it, so later counts are compared with this one.
    const int rescales = empty.rescaleCount();
    EXPECT_EQ(empty.height(), 188);
    // A window takes its new size when the window manager has granted it, in its own time.
    auto resized = [&](QSize size) {
        host.window.resize(size);
        return test::waitUntil([&] { return host.window.size() == size; });
    };
    // With the width unchanged, 180 pixels less height leave the scale as it was, and the widget
    // must not redo its work.
    ASSERT_TRUE(resized({1920, 900}));
    EXPECT_EQ(empty.rescaleCount(), rescales);
    ASSERT_TRUE(resized({960, 540}));
    EXPECT_GT(empty.rescaleCount(), rescales);
    // Half the design's size in both directions halves the height: 188 / 2 = 94.
    EXPECT_EQ(empty.height(), 94);
}
