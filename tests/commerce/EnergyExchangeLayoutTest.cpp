/*
 * Checks where the exchange layout puts its widgets, which sections it shows and when it applies
 * its styles again, all on a plain widget that is never shown and without any server. Each test
 * builds a layout on a sized dialog, calls relayout() with a page state and a selection, and reads
 * the resulting geometry or visibility. Sizes follow from the dialog's size through one scale,
 * which relayout() also uses to decide whether the looks need another pass.
 */
#include "commerce/views/EnergyExchangeLayout.h"
#include "commerce/views/EnergyConfirmBar.h"
#include "commerce/views/EnergyExchangeSelection.h"
#include "commerce/views/EnergyQuickBar.h"
#include "commerce/views/EnergyRuleFrame.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

using State = EnergyExchangeLayout::State;

/// The widgets that come and go with the page, as the user would see them in the dialog.
struct Shown {
    bool description = false;
    bool rules = false;
    bool exchange = false;

    // Lets one expectation compare all three flags at once.
    bool operator==(const Shown&) const = default;
};

// The dialog is never shown, so isVisible() would be false for everything in it. isVisibleTo()
// tells instead whether a widget would appear if the dialog did.
Shown shownIn(const QWidget& dialog, const EnergyExchangeLayout& layout)
{
    return {dialog.findChild<QWidget*>("coinDescBar")->isVisibleTo(&dialog),
            layout.ruleFrame()->isVisibleTo(&dialog),
            dialog.findChild<QWidget*>("exchangeSection")->isVisibleTo(&dialog)};
}

}

TEST(EnergyExchangeLayout, PlacesThePanelItsHeaderAndItsSectionsAtThePanelsOwnScale)
{
    // The content lies 15 inside the panel on every side at full scale, so 295 + 15 = 310 and 1330
    // - 30 = 1300. With rules, the exchange starts 30 below them: 169 + 155 + 30 = 354. Quick
    // amounts add 100 to its height, from 295 to 395, and move the footer from 179 to 279. At half
    // scale the sections round halves up, so 53 becomes 27 and 155 becomes 78, while the panel's
    // own x of 67.5 is cut to 67.
    const struct {
        QSize dialog;
        State state;
        QList<int> quickAmounts;
        QRect panel, content, close, rules, exchange, footer;
    } cases[] = {
        {{1920, 1080},
         {.description = true, .rules = true},
         {},
         {295, 125, 1330, 830},
         {310, 140, 1300, 800},
         {1245, 32, 24, 24},
         {53, 169, 1196, 155},
         {53, 354, 1196, 295},
         {40, 179, 1120, 80}},
        // Without a description or rules the exchange moves up into their place; quick amounts
        // make it taller and push the footer below them.
        {{1920, 1080},
         {},
         {10, 50},
         {295, 125, 1330, 830},
         {310, 140, 1300, 800},
         {1245, 32, 24, 24},
         {53, 116, 1196, 155},
         {53, 116, 1196, 395},
         {40, 279, 1120, 80}},
        // A small dialog keeps the least panel at half scale, and the close button its least side.
        {{800, 500},
         {.description = true, .rules = true},
         {},
         {67, 42, 665, 415},
         {74, 49, 650, 400},
         {610, 16, 24, 24},
         {27, 85, 598, 78},
         {27, 177, 598, 148},
         {20, 90, 560, 40}},
    };
    for (const auto& c : cases) {
        // Each row gets a new dialog and layout, so no geometry or style from the row before can
        // make it pass.
        QWidget dialog;
        dialog.resize(c.dialog);
        EnergyExchangeLayout layout(dialog);
        EnergyExchangeSelection selection;
        selection.setBalance(100);
        // Rows without amounts never touch the quick bar, which must then stay hidden through the
        // relayout.
        if (!c.quickAmounts.isEmpty())
            layout.quickBar()->setAmounts(c.quickAmounts, selection);
        layout.relayout(c.state, selection);

        // gtest evaluates the streamed part only when an expectation fails, so this text is not
        // built for rows that pass.
        const auto where = [&] {
            return QStringLiteral("%1x%2").arg(c.dialog.width()).arg(c.dialog.height());
        };
        EXPECT_EQ(layout.panelArea(), c.panel) << where().toStdString();
        EXPECT_EQ(layout.contentArea(), c.content) << where().toStdString();
        EXPECT_EQ(layout.closeButton()->geometry(), c.close) << where().toStdString();
        EXPECT_EQ(layout.ruleFrame()->geometry(), c.rules) << where().toStdString();
        EXPECT_EQ(dialog.findChild<QWidget*>("exchangeSection")->geometry(), c.exchange)
            << where().toStdString();
        EXPECT_EQ(layout.confirmBar()->geometry(), c.footer) << where().toStdString();
        EXPECT_EQ(layout.quickBar()->isHidden(), c.quickAmounts.isEmpty());
        // The cover is placed in the content's own coordinates, hence the origin at 0,0.
        EXPECT_EQ(layout.busyOverlay()->geometry(), QRect(QPoint(), c.content.size()));
    }
}

TEST(EnergyExchangeLayout, ShowsOnlyTheSectionsThatAPageStateAllows)
{
    QWidget dialog;
    dialog.resize(1920, 1080);
    EnergyExchangeLayout layout(dialog);
    layout.relayout({}, EnergyExchangeSelection());
    // Before any page has loaded, none of the three sections may appear.
    EXPECT_EQ(shownIn(dialog, layout), Shown{});
    EXPECT_FALSE(layout.busyOverlay()->isVisibleTo(&dialog));

    using Load = LoadStateWidget::State;
    const struct {
        Load load;
        Shown sections;
    } cases[] = {
        {Load::Loading, {}},
        {Load::Failed, {}},
        {Load::Hidden, {true, true, true}},
    };
    for (const auto& [load, sections] : cases) {
        // Everything is shown first in each round, so the loading and failed states have to hide
        // the sections themselves and cannot profit from an earlier round.
        layout.showSections(true);
        layout.showLoadState(load);
        EXPECT_EQ(layout.loadState()->state(), load);
        EXPECT_EQ(shownIn(dialog, layout), sections) << int(load);
    }

    // The description bar and its line come with a text only.
    layout.showSections(false);
    // Brings back the exchange alone; the rules stay hidden until they are shown on their own
    // account.
    layout.showExchange();
    layout.showDescription({});
    EXPECT_EQ(shownIn(dialog, layout), (Shown{false, false, true}));
    layout.showDescription(QStringLiteral("星币可兑换能量"));
    EXPECT_EQ(shownIn(dialog, layout), (Shown{true, false, true}));
    const auto* bar = dialog.findChild<QWidget*>("coinDescBar");
    EXPECT_EQ(bar->findChild<QLabel*>()->text(), QStringLiteral("星币可兑换能量"));

    // The busy cover lies over the whole content, and the close button above it.
    layout.showBusyOverlay();
    QWidget* cover = layout.busyOverlay();
    EXPECT_TRUE(cover->isVisibleTo(&dialog));
    EXPECT_EQ(cover->geometry(), QRect(QPoint(), layout.contentArea().size()));
    const QObjectList stacking = cover->parentWidget()->children();
    // Qt stacks siblings in the order of the child list, with later ones on top. A larger index
    // therefore keeps the close button within reach while the cover is up.
    EXPECT_GT(stacking.indexOf(layout.closeButton()), stacking.indexOf(cover));
    layout.hideBusyOverlay();
    EXPECT_FALSE(cover->isVisibleTo(&dialog));
}

TEST(EnergyExchangeLayout, LooksAreAppliedAgainOnlyWhenTheScaleMovesOrAPassIsForced)
{
    QWidget dialog;
    dialog.resize(1920, 1080);
    EnergyExchangeLayout layout(dialog);
    const EnergyExchangeSelection selection;
    layout.relayout({}, selection);
    auto* bar = dialog.findChild<QWidget*>("coinDescBar");
    // The sheet is kept for comparison and later wiped by hand: if it comes back, a style pass has
    // run; if it stays empty, none has.
    const QString look = bar->styleSheet();
    ASSERT_FALSE(look.isEmpty());

    // A resize that leaves the scale where it was only moves the widgets.
    bar->setStyleSheet({});
    // One more pixel of width leaves the scale at 1, because the height still allows no more.
    dialog.resize(1921, 1080);
    layout.relayout({}, selection);
    EXPECT_TRUE(bar->styleSheet().isEmpty());

    layout.forceStylePass();
    layout.relayout({}, selection);
    EXPECT_EQ(bar->styleSheet(), look);

    // Another scale is another pass, with the amount's box sized for it.
    bar->setStyleSheet({});
    // Half of 1920 by 1080 gives scale 0.5, which sets off a style pass without forceStylePass().
    dialog.resize(960, 540);
    layout.relayout({}, selection);
    // The bar's sheet is the same text at both scales; only its size and the amount's box follow
    // the scale.
    EXPECT_EQ(bar->styleSheet(), look);
    EXPECT_EQ(bar->size(), QSize(597, 30));
    EXPECT_EQ(layout.amountEdit()->height(), 40);
}
