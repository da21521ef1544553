/*
 * Drives the settings dialog over a host window and checks its panel size, lazily built tabs, page
 * stacks, breadcrumb and closing. Mouse clicks go through QTest to the dialog's own buttons and
 * labels, and the results are read from the stack of the tab and from the breadcrumb. Page changes
 * take time, and a push during one is refused, so the cases wait for the stack to rest before a
 * step that needs it.
 */
#include "FakeSettingsHost.h"

#include "support/server/Wait.h"

#include "settings/dialog/SettingsBreadcrumbBar.h"
#include "settings/dialog/SettingsDialog.h"
#include "settings/dialog/SettingsNavStack.h"
#include "settings/pages/SettingsCommonPage.h"
#include "settings/pages/SettingsEditProfilePage.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lumiaro::SettingsDialog;
using lumiaro::SettingsNavStack;

class Dialog : public testing::Test {
protected:
    Dialog() { host.resize(1920, 1080); }

    SettingsDialog* open(int tab)
    {
        auto* dialog = new SettingsDialog(hooks, &host, tab);
        dialog->show();
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        return dialog;
    }

    /// Waits for the page stack to stop moving.
    static void settle(SettingsNavStack* stack)
    {
        EXPECT_TRUE(test::waitUntil([stack] { return !stack->inTransition(); }));
    }

    // Declared before host, so destroyed after it: a dialog given both still has its hooks while
    // host is torn down.
    FakeSettingsHost hooks;
    QWidget host;
};

}

TEST_F(Dialog, ThePanelFollowsTheWindowWithinItsLimits)
{
    // The panel sizes match 1000 by 750 times the scale: 0.72 gives 720 by 540, and 0.75 gives 750
    // by 562.5, rounded to 563. A window of 3840 by 2160 gets no larger panel than one of 1920 by
    // 1080.
    const struct {
        QSize window;
        QSize panel;
        double scale;
    } cases[] = {
        {{1920, 1080}, {750, 563}, 0.75},
        {{1280, 720}, {720, 540}, 0.72},
        {{3840, 2160}, {750, 563}, 0.75},
    };
    SettingsDialog* dialog = open(0);
    for (const auto& [window, panel, scale] : cases) {
        host.resize(window);
        EXPECT_EQ(dialog->size(), window);
        EXPECT_EQ(dialog->panel()->size(), panel) << window.width();
        // Integer division drops the half pixel: in 1920 by 1080 the panel sits at 585, 258.
        EXPECT_EQ(dialog->panel()->pos(), QPoint((window.width() - panel.width()) / 2,
                                                 (window.height() - panel.height()) / 2));
        EXPECT_DOUBLE_EQ(dialog->panelScale(), scale);
    }
}

TEST_F(Dialog, BuildsATabWhenItIsFirstShown)
{
    SettingsDialog* dialog = open(SettingsDialog::BuddyPlay);
    EXPECT_EQ(dialog->currentTab(), 1);
    EXPECT_TRUE(dialog->stackOf(1));
    // Tabs not yet visited have no stack, so a null here means that nothing was built for them.
    EXPECT_FALSE(dialog->stackOf(0));
    EXPECT_FALSE(dialog->stackOf(2));
    QTest::mouseClick(dialog->tabButtons()[2], Qt::LeftButton);
    EXPECT_TRUE(dialog->stackOf(2));
    EXPECT_FALSE(dialog->stackOf(0));
    EXPECT_EQ(dialog->breadcrumb()->labels().size(), 1);
    EXPECT_EQ(dialog->breadcrumb()->labels()[0]->text(), QStringLiteral("快捷键设置"));
}

TEST_F(Dialog, ASubPageEnablesBackAndLeavingTheTabReturnsItToItsRoot)
{
    SettingsDialog* dialog = open(SettingsDialog::General);
    EXPECT_FALSE(dialog->backButton()->isEnabled());
    auto* general = qobject_cast<lumiaro::SettingsCommonPage*>(dialog->rootPageOf(0));
    ASSERT_TRUE(general);
    QTest::mouseClick(general->editProfileButton(), Qt::LeftButton);
    SettingsNavStack* stack = dialog->stackOf(0);
    ASSERT_EQ(stack->depth(), 2);
    EXPECT_TRUE(dialog->backButton()->isEnabled());
    EXPECT_EQ(stack->titles(), QStringList({"通用设置", "编辑资料"}));
    EXPECT_EQ(dialog->breadcrumb()->labels().size(), 2);
    // Guarded, because leaving the tab deletes the page; the pointer turning null is the proof.
    QPointer<QWidget> editor = stack->topPage();
    EXPECT_TRUE(qobject_cast<lumiaro::SettingsEditProfilePage*>(editor));

    // A second sub-page while the first still slides in is refused and thrown away.
    QPointer<QWidget> refused = new QWidget;
    EXPECT_FALSE(stack->pushPage(refused, QStringLiteral("x")));
    settle(stack);

    dialog->switchToTab(1);
    settle(stack);
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_TRUE(test::waitUntil([&] { return editor.isNull(); }));
    dialog->switchToTab(0);
    EXPECT_FALSE(dialog->backButton()->isEnabled());
    EXPECT_EQ(dialog->breadcrumb()->labels().size(), 1);
    // Deleting through a null QPointer does nothing, so this holds whether or not the stack has
    // already deleted the page.
    delete refused;
}

TEST_F(Dialog, APageAskedForWhileTheStackMovesIsThrownAway)
{
    SettingsDialog* dialog = open(SettingsDialog::General);
    auto* general = qobject_cast<lumiaro::SettingsCommonPage*>(dialog->rootPageOf(0));
    ASSERT_TRUE(general);
    QList<QPointer<QWidget>> asked;
    QObject::connect(general, &lumiaro::SettingsCommonPage::subPageRequested,
                     [&](QWidget* page) { asked.append(page); });
    QTest::mouseClick(general->editProfileButton(), Qt::LeftButton);
    // No settle between the clicks: the second has to land while the page of the first still
    // slides in.
    QTest::mouseClick(general->editProfileButton(), Qt::LeftButton);
    ASSERT_EQ(asked.size(), 2);
    SettingsNavStack* stack = dialog->stackOf(0);
    EXPECT_EQ(stack->depth(), 2);
    EXPECT_EQ(stack->topPage(), asked[0]);
    EXPECT_TRUE(test::waitUntil([&] { return asked[1].isNull(); }));
    settle(stack);
    EXPECT_EQ(dialog->breadcrumb()->labels().size(), 2);
}

TEST_F(Dialog, TheFirstBreadcrumbReturnsToTheRootAndTheLastDoesNothing)
{
    SettingsDialog* dialog = open(SettingsDialog::General);
    SettingsNavStack* stack = dialog->stackOf(0);
    ASSERT_TRUE(stack->pushPage(new QWidget, QStringLiteral("一")));
    // Without this wait the next push could meet a moving stack and be refused.
    settle(stack);
    ASSERT_TRUE(stack->pushPage(new QWidget, QStringLiteral("二")));
    settle(stack);
    QTest::mouseClick(dialog->breadcrumb()->labels().last(), Qt::LeftButton);
    EXPECT_EQ(stack->depth(), 3);
    QTest::mouseClick(dialog->breadcrumb()->labels().first(), Qt::LeftButton);
    settle(stack);
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_TRUE(test::waitUntil([&] { return dialog->breadcrumb()->labels().size() == 1; }));
}

TEST_F(Dialog, APressBesideThePanelClosesIt)
{
    QPointer<SettingsDialog> dialog = open(SettingsDialog::General);
    QTest::mouseClick(dialog->panel(), Qt::LeftButton, {}, {10, 10});
    EXPECT_FALSE(dialog.isNull());
    // The dialog covers the whole window while the panel starts at 585, 258, so 5, 5 is beside it.
    // The click before was in the panel's own coordinates.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, {5, 5});
    EXPECT_TRUE(test::waitUntil([&] { return dialog.isNull(); }));
}
