/*
 * Drives the small widgets of the energy exchange one by one, and the arithmetic that stacks its
 * sections, without the panel that joins them. A test gives a widget its data through setters and
 * a layout pass, then reads the result back from child widgets, found by text, type or object
 * name, and from signals. An EnergyExchangeSelection carries balance and count into the quick bar,
 * which takes it as an argument to setAmounts and restyle. Where visibility, clicks or hover
 * matter, the parent window is shown and exposed first, because isVisible() is false for a child
 * of a hidden window.
 */
#include "commerce/views/EnergyConfirmBar.h"
#include "commerce/views/EnergyExchangeLook.h"
#include "commerce/views/EnergyExchangeSections.h"
#include "commerce/views/EnergyExchangeSelection.h"
#include "commerce/views/EnergyGainColumn.h"
#include "commerce/views/EnergyPayColumn.h"
#include "commerce/views/EnergyQuickBar.h"
#include "commerce/views/EnergyRuleFrame.h"
#include "ui/text/MappedImageTextWidget.h"

#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// Matches the whole text and gives null when no button has it. Callers use the result unchecked,
// so ask only for texts the bar is known to show.
QPushButton* buttonOf(const QWidget& bar, const QString& text)
{
    for (QPushButton* button : bar.findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The amount per scene is fixed at 1, which the shown text leaves out: rule("陪玩", 20, "分钟") reads
// "20 能量 / 分钟".
commerce::ConsumeRatiosInfos rule(const QString& name, int consume, const QString& unit)
{
    commerce::ConsumeRatiosInfos ratio;
    ratio.sceneName = name;
    ratio.consumeNum = consume;
    ratio.consumeUnit = QStringLiteral("能量");
    ratio.sceneUnit = unit;
    ratio.sceneAmount = 1;
    return ratio;
}

}

TEST(EnergyQuickBar, ANegativeAmountFromTheServerIsNeverOffered)
{
    QWidget parent;
    EnergyQuickBar bar(&parent);
    EnergyExchangeSelection selection;
    selection.setBalance(100);
    // The smallest int is written as a difference because 2147483648 alone does not fit in an int.
    // Both negatives are dropped while 0 stays, and "全部" is added after the amounts.
    bar.setAmounts({-10, 0, 60, -2147483647 - 1}, selection);
    QStringList shown;
    for (const QPushButton* button : bar.findChildren<QPushButton*>())
        shown << button->text();
    EXPECT_EQ(shown, QStringList({"0", "60", "全部"}));
}

TEST(EnergyQuickBar, AmountsBeyondTheBalanceAreOffAndTheChosenOneIsDrawnSoOnlyWithText)
{
    QWidget parent;
    EnergyQuickBar bar(&parent);
    EXPECT_TRUE(bar.isEmpty());
    EnergyExchangeSelection selection;
    selection.setBalance(100);
    // With a balance of 100, 60 can be paid and 120 and 300 cannot. The latter two still get
    // buttons, only disabled ones.
    bar.setAmounts({60, 120, 300}, selection);
    EXPECT_FALSE(bar.isEmpty());

    QStringList enabled;
    for (const QPushButton* button : bar.findChildren<QPushButton*>()) {
        if (button->isEnabled())
            enabled << button->text();
    }
    EXPECT_EQ(enabled, QStringList({"60", "全部"}));

    QSignalSpy picked(&bar, &EnergyQuickBar::picked);
    QSignalSpy all(&bar, &EnergyQuickBar::allPicked);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // The buttons need their places before the clicks, since QTest::mouseClick aims at the centre
    // of the widget it is given.
    bar.relayout({});
    QTest::mouseClick(buttonOf(bar, "120"), Qt::LeftButton);
    QTest::mouseClick(buttonOf(bar, "60"), Qt::LeftButton);
    QTest::mouseClick(buttonOf(bar, "全部"), Qt::LeftButton);
    // Three clicks give one picked signal: the disabled 120 sends nothing, and "全部" reports
    // through allPicked instead of picked.
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][0].toInt(), 60);
    EXPECT_EQ(all.count(), 1);

    selection.setCount(60);
    // The last argument says whether the amount field has text. The count is 60 in both calls, so
    // only that flag decides whether the 60 button looks different from "全部".
    bar.restyle({}, selection, true);
    EXPECT_NE(buttonOf(bar, "60")->styleSheet(), buttonOf(bar, "全部")->styleSheet());
    bar.restyle({}, selection, false);
    EXPECT_EQ(buttonOf(bar, "60")->styleSheet(), buttonOf(bar, "全部")->styleSheet());

    // New amounts replace the buttons; "全部" stands for the balance of the time.
    selection.setBalance(500);
    bar.setAmounts({300}, selection);
    // Only "300" and "全部" may remain. findChildren would also count an old button that is still a
    // child awaiting deletion, so the old ones must have left the bar when setAmounts returns.
    EXPECT_EQ(bar.findChildren<QPushButton*>().size(), 2);
    EXPECT_TRUE(buttonOf(bar, "300")->isEnabled());
    EXPECT_EQ(buttonOf(bar, "全部")->property("_amt").toInt(), 500);
}

TEST(EnergyConfirmBar, TheButtonAsksForTheExchangeOnlyWhileOnAndItsPictureFollowsHoverAndState)
{
    QWidget parent;
    EnergyConfirmBar bar(&parent);
    bar.setGeometry(0, 0, 1120, 80);
    parent.resize(1200, 100);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // The button is a QLabel with a pixmap, so it has no clicked signal of its own. The test
    // presses the label and listens to the bar.
    auto* button = bar.findChild<QLabel*>("exchangeButton");
    ASSERT_TRUE(button);
    QSignalSpy requested(&bar, &EnergyConfirmBar::exchangeRequested);
    // Compares as QImage, whose equality looks at the pixels, so two separately made pixmaps with
    // the same picture count as equal.
    const auto picture = [&] { return button->pixmap().toImage(); };

    // The bar starts in the off state before anyone sets it, and the first picture taken below is
    // therefore the off one.
    EXPECT_TRUE(bar.exchangeOff());
    bar.relayout({.scale = 1.0, .stylePass = true}, true);
    const QImage off = picture();
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(requested.count(), 0);

    bar.setExchangeOff(false);
    const QImage normal = picture();
    EXPECT_NE(normal, off);
    // Enter and leave are sent straight to the label, so the result does not depend on where the
    // real pointer is, and sendEvent returns only after they are handled.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(button, &enter);
    const QImage hovered = picture();
    EXPECT_NE(hovered, normal);
    EXPECT_NE(hovered, off);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_EQ(picture(), normal);
    // A press without a release is enough to ask for the exchange.
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(requested.count(), 1);

    // Off again, a hover shows nothing new and a press asks nothing.
    bar.setExchangeOff(true);
    EXPECT_EQ(picture(), off);
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_EQ(picture(), off);
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(requested.count(), 1);

    // 6442450941 is 3 x 2147483647, more than an int holds, so the energy must stay 64 bits wide
    // all the way into the text.
    bar.setSelection(120, 6442450941);
    EXPECT_EQ(bar.findChild<MappedImageTextWidget*>()->text(),
              "确认用[coin] x 120 兑换 [token] x 6442450941");
}

TEST(EnergyRuleFrame, ShowsEachRuleInARowApartByLinesAndGivesAnEmptyRuleNoRoom)
{
    QWidget parent;
    EnergyRuleFrame frame(&parent);
    frame.setGeometry(0, 0, 1196, 155);
    parent.resize(1200, 160);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // Collects labels in the order findChildren gives them, not by their place on screen, which is
    // why the positions are checked separately.
    const auto shownTexts = [&] {
        QList<const QLabel*> shown;
        for (const QLabel* label : frame.findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty())
                shown << label;
        }
        return shown;
    };

    // The middle rule has no name, no amount and no scene unit, so it must add neither text nor a
    // gap between its neighbours.
    frame.setRules({rule("文字聊天", 1, "条"), rule({}, 0, {}), rule("陪玩", 20, "分钟")});
    frame.relayout({.scale = 1.0, .stylePass = true});
    const QList<const QLabel*> shown = shownTexts();
    QStringList texts;
    for (const QLabel* label : shown)
        texts << label->text();
    EXPECT_EQ(texts,
              QStringList({"能量消耗规则", "文字聊天", "1 能量 / 条", "陪玩", "20 能量 / 分钟"}));
    // Left to right on one row, none over the one before.
    for (int i = 2; i < shown.size(); ++i) {
        // Index 0 is the title, so the row is measured from index 1, the first rule's name.
        EXPECT_EQ(shown[i]->geometry().center().y(), shown[1]->geometry().center().y());
        // right() is the last column inside a label, x + width - 1, so labels that touch still
        // pass.
        EXPECT_GE(shown[i]->x(), shown[i - 1]->geometry().right());
    }
    // One line between the two rules that show: the empty one's line goes with it.
    int lines = 0;
    // A separating line is recognised as a visible direct child that is not a QLabel. Another kind
    // of direct child added to the frame would be counted too.
    for (const QWidget* child : frame.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        lines += child->isVisible() && !qobject_cast<const QLabel*>(child);
    EXPECT_EQ(lines, 1);

    frame.setRules({rule("语音通话", 5, "分钟")});
    frame.relayout({});
    // The title, one name and one value: labels used for the earlier, longer list must be hidden
    // or gone.
    EXPECT_EQ(shownTexts().size(), 3);
}

TEST(EnergyExchangeSections, EachSectionLiesBelowTheOneBeforeOnlyWhenThatOneShows)
{
    using Sections = EnergyExchangeSections;
    for (const bool description : {false, true}) {
        for (const bool quick : {false, true}) {
            const Sections withRules = Sections::of(description, true, quick);
            const Sections without = Sections::of(description, false, quick);
            EXPECT_EQ(withRules.rulesTop, without.rulesTop);
            // Strictly greater, so some space is left between the rules and the exchange. Without
            // rules, the exchange starts exactly where they would have.
            EXPECT_GT(withRules.exchangeTop, withRules.rulesTop + Sections::kRulesHeight);
            EXPECT_EQ(without.exchangeTop, without.rulesTop);
            EXPECT_EQ(withRules.exchangeHeight, without.exchangeHeight);
            // The footer lies inside the exchange, below the quick amounts where they show.
            const int footer = Sections::footerTop(quick);
            // Comparing with the flag checks both directions: with quick amounts the footer clears
            // their bar, and without them it moves up into that room.
            EXPECT_EQ(footer >= Sections::kQuickTop + Sections::kBarHeight, quick);
            // footerTop counts from kAmountsTop, so the two are added before comparing with the
            // height of the exchange.
            EXPECT_LE(Sections::kAmountsTop + footer + Sections::kBarHeight,
                      withRules.exchangeHeight);
        }
        // A description pushes the rules and everything under them down alike.
        const Sections shown = Sections::of(true, true, true);
        const Sections none = Sections::of(false, true, true);
        EXPECT_GT(shown.rulesTop, none.rulesTop);
        // The distance between the two tops is the same either way, so a description shifts the
        // sections without stretching them.
        EXPECT_EQ(shown.exchangeTop - shown.rulesTop, none.exchangeTop - none.rulesTop);
    }
    EXPECT_GT(EnergyExchangeSections::of(false, false, true).exchangeHeight,
              EnergyExchangeSections::of(false, false, false).exchangeHeight);
}

TEST(EnergyGainColumn, ShowsTheEnergyWholeAndTheValidityOnlyWhenTheGoodsHaveOne)
{
    QWidget section;
    EnergyGainColumn column(&section);
    section.resize(1196, 395);
    section.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
    column.relayout({.scale = 1.0, .stylePass = true}, 29, 578, 96, 40);
    const auto* amount = section.findChild<QLabel*>("energyAmount");
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->text(), "0");
    column.setEnergy(6442450941);
    EXPECT_EQ(amount->text(), "6442450941");

    // Gathers every visible text except the amount, so the fixed caption "兑换能量" is part of each
    // expected list.
    const auto validity = [&] {
        QStringList shown;
        for (const QLabel* label : section.findChildren<QLabel*>()) {
            if (label->isVisible() && label != amount && !label->text().isEmpty())
                shown << label->text();
        }
        return shown;
    };
    EXPECT_EQ(validity(), QStringList({"兑换能量"}));
    // No relayout follows, so setValidity itself has to show the label, and hide it again for an
    // empty text.
    column.setValidity(QStringLiteral("30天有效"));
    EXPECT_EQ(validity(), QStringList({"兑换能量", "30天有效"}));
    column.setValidity({});
    EXPECT_EQ(validity(), QStringList({"兑换能量"}));
}

TEST(EnergyPayColumn, ThePlaceholderShowsOnlyWhileTheAmountIsEmpty)
{
    QWidget section;
    EnergyPayColumn column(&section);
    section.resize(1196, 395);
    section.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
    column.relayout({.scale = 1.0, .stylePass = true}, 40, 29, 578, 96, 40);
    column.setBalance(500);
    EXPECT_EQ(section.findChild<QLabel*>("balanceNumber")->text(), "500");
    column.setPlaceholder(QStringLiteral("最少兑换 10"));
    const auto* placeholder = section.findChild<QLabel*>("amountPlaceholder");
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->text(), "最少兑换 10");
    EXPECT_TRUE(placeholder->isVisible());

    column.edit()->setPlainText(QStringLiteral("12"));
    // Visibility is read only after restyleEdit, so this test does not promise that a change of
    // text alone updates the placeholder.
    column.restyleEdit();
    EXPECT_FALSE(placeholder->isVisible());
    column.edit()->clear();
    column.restyleEdit();
    EXPECT_TRUE(placeholder->isVisible());
}
