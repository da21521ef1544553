/*
 * Drives an environment chooser dialog with mouse clicks, key presses and a real pointer, and
 * checks which item is chosen, where keyboard focus goes and when the confirm callback runs. The
 * fixture opens a dialog on production over an active window, so each case starts with production
 * current. The dialog is held in a QPointer that turns null once it is destroyed, and the confirm
 * and cancel cases wait for that as the end of closing. The callback writes into one optional, so
 * an empty optional means that no choice was run.
 */
#include "app/console/EnvironmentSelectDialog.h"
#include "support/desktop/RealPointer.h"
#include "support/server/Wait.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using lumiaro::EnvironmentSelectDialog;
using Environment = lumiaro::EnvironmentManager::Environment;

namespace {

// Indices into items() that selectedIndex() reports as well. The third item has no name here and
// appears as a plain 2.
constexpr int kProduction = 0;
constexpr int kTest = 1;

/// A dialog over a window the size of the design, so that a design pixel is a pixel.
class EnvironmentDialog : public testing::Test {
protected:
    void SetUp() override
    {
        RealPointer::returnToStart();
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(0, 0, 1920, 1080);
        window.show();
        window.activateWindow();
        // Keys are sent to QApplication::focusWidget(), which is null while no window of the
        // application is active, so activation has to be reached first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        dialog = new EnvironmentSelectDialog(kProduction, &window);
        dialog->setConfirmCallback([this](Environment chosen) {
            // The pointer is tested first because the dialog may already be destroyed when the
            // callback runs; hidden and destroyed both pass.
            EXPECT_FALSE(dialog && dialog->isVisible())
                << "the dialog closes before the choice runs";
            confirmed = chosen;
        });
        dialog->show();
        dialog->raise();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    }

    // Expects the menu to be closed. A failed ASSERT returns from this helper only, and the case
    // that called it carries on.
    void openMenu()
    {
        QTest::mouseClick(dialog->targetButton(), Qt::LeftButton);
        ASSERT_TRUE(dialog->menu()->isVisible());
    }

    QWidget* focused() const { return QApplication::focusWidget(); }

    // Goes to whichever widget has focus rather than to a named one, so a wrong focus shows up in
    // the next check. Some widget must hold focus.
    void key(Qt::Key pressed) { QTest::keyClick(focused(), pressed); }

    QWidget window;
    QPointer<EnvironmentSelectDialog> dialog;
    std::optional<Environment> confirmed;
};

TEST_F(EnvironmentDialog, OpensOnTheCurrentEnvironmentAndConfirmsOnlyAnother)
{
    EXPECT_EQ(dialog->targetButton()->text(), "正式环境");
    EXPECT_TRUE(dialog->items()[kProduction]->isChecked());
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    EXPECT_EQ(dialog->hintLabel()->text(), "当前已在所选环境");
    EXPECT_EQ(dialog->panel()->geometry().center(), dialog->rect().center());

    openMenu();
    QTest::mouseClick(dialog->items()[kTest], Qt::LeftButton);
    EXPECT_FALSE(dialog->menu()->isVisible());
    EXPECT_EQ(focused(), dialog->targetButton());
    EXPECT_EQ(dialog->targetButton()->text(), "测试环境");
    EXPECT_TRUE(dialog->items()[kTest]->isChecked());
    EXPECT_FALSE(dialog->items()[kProduction]->isChecked());
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
    EXPECT_TRUE(dialog->hintLabel()->text().isEmpty());

    // Going back to production disables confirm again, so the button depends on the chosen item
    // differing from the current one, not on a click having happened.
    openMenu();
    QTest::mouseClick(dialog->items()[kProduction], Qt::LeftButton);
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    EXPECT_EQ(dialog->hintLabel()->text(), "当前已在所选环境");
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog && dialog->isVisible()) << "a disabled confirm closes nothing";
    EXPECT_FALSE(confirmed);
}

TEST_F(EnvironmentDialog, TheMenuHangsUnderTheTargetAsWideAsIt)
{
    openMenu();
    const auto* surface = dialog->menu()->findChild<QWidget*>("environmentMenuSurface");
    ASSERT_TRUE(surface);
    // Both corners are mapped into the dialog's coordinates, so they compare whatever the parents
    // are. With a target 40 pixels high, the surface has to start at 45: rows 40 to 44 stay free
    // as the gap.
    const QPoint surfaceCorner = surface->mapTo(dialog.data(), QPoint(0, 0));
    const QPushButton* target = dialog->targetButton();
    EXPECT_EQ(surfaceCorner, target->mapTo(dialog.data(), QPoint(0, target->height() + 5)));
    EXPECT_EQ(surface->width(), target->width());
    for (const QPushButton* item : dialog->items())
        EXPECT_TRUE(surface->rect().contains(item->geometry())) << item->text().toStdString();
    EXPECT_EQ(focused(), dialog->items()[kProduction]) << "the menu opens on the chosen item";
}

TEST_F(EnvironmentDialog, EscapeClosesOnlyTheMenuAndTheArrowsWrapAround)
{
    openMenu();
    // The menu opens on item 0, so two presses go from 0 to 1 to 2, the last item.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), dialog->items()[2]);
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), dialog->items()[0]) << "down on the last item goes to the first";
    key(Qt::Key_Up);
    EXPECT_EQ(focused(), dialog->items()[2]) << "up on the first item goes to the last";

    key(Qt::Key_Escape);
    EXPECT_FALSE(dialog->menu()->isVisible());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(focused(), dialog->targetButton());
    EXPECT_EQ(dialog->selectedIndex(), kProduction) << "escape chooses nothing";

    // Each of the three keys chooses the focused item, the one after the chosen one here.
    const struct {
        Qt::Key choose;
        int chosen;
    } choices[] = {{Qt::Key_Return, kTest}, {Qt::Key_Space, 2}, {Qt::Key_Enter, kProduction}};
    // The order of the rows matters, since each menu opens on the previous choice. Return moves
    // from 0 to 1, Space from 1 to 2, and Enter starts on 2 and wraps to 0.
    for (const auto& [choose, chosen] : choices) {
        SCOPED_TRACE(QKeySequence(choose).toString().toStdString());
        openMenu();
        key(Qt::Key_Down);
        key(choose);
        EXPECT_FALSE(dialog->menu()->isVisible());
        EXPECT_EQ(dialog->selectedIndex(), chosen);
        EXPECT_EQ(focused(), dialog->targetButton());
    }
}

TEST_F(EnvironmentDialog, APressBesideTheMenuClosesItAndOnTheTargetDoesNotReopenIt)
{
    ASSERT_TRUE(RealPointer::available());
    RealPointer pointer;
    openMenu();
    pointer.click(dialog->targetButton());
    EXPECT_TRUE(test::waitUntil([&] { return !dialog->menu()->isVisible(); }));
    // The menu can already be hidden after the press, with the release still to come. Running
    // events for another 200 ms gives a reopening time to happen before the second look.
    test::runEventsFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(dialog->menu()->isVisible()) << "the press that closed the menu reopened it";

    openMenu();
    pointer.click(dialog->hintLabel());
    EXPECT_TRUE(test::waitUntil([&] { return !dialog->menu()->isVisible(); }));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible()) << "a press on the panel keeps the dialog";

    openMenu();
    pointer.click(dialog->items()[kTest]);
    EXPECT_TRUE(test::waitUntil([&] { return dialog->selectedIndex() == kTest; }));
    EXPECT_FALSE(dialog->menu()->isVisible());
}

TEST_F(EnvironmentDialog, ConfirmClosesTheDialogAndThenRunsTheChoiceOnce)
{
    QSignalSpy closed(dialog.data(), &EnvironmentSelectDialog::closed);
    openMenu();
    QTest::mouseClick(dialog->items()[kTest], Qt::LeftButton);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);
    // The dialog is destroyed through the event loop, later than the click that closed it, so its
    // end has to be waited for.
    ASSERT_TRUE(test::waitUntil([&] { return !dialog; }));
    // An empty optional never equals a value, so this also shows that the callback ran.
    EXPECT_EQ(confirmed, Environment::Test);
}

TEST_F(EnvironmentDialog, CancelAndAPressBesideThePanelRunNothing)
{
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // The same pointer takes the second dialog next, so the first one has to be gone by then.
    ASSERT_TRUE(test::waitUntil([&] { return !dialog; }));

    dialog = new EnvironmentSelectDialog(kTest, &window);
    dialog->setConfirmCallback([this](Environment chosen) { confirmed = chosen; });
    dialog->show();
    EXPECT_EQ(dialog->targetButton()->text(), "测试环境");
    // The click goes to the dialog itself, near its top left corner and away from the centred
    // panel.
    QTest::mouseClick(dialog.data(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(test::waitUntil([&] { return !dialog; }));
    EXPECT_FALSE(confirmed);
}

TEST_F(EnvironmentDialog, AResizeALostActivationAndClosingEachShutTheMenu)
{
    QSignalSpy closed(dialog.data(), &EnvironmentSelectDialog::closed);
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"a resize of the window",
         [this] {
             window.resize(1600, 900);
             ASSERT_TRUE(test::waitUntil([&] { return dialog->size() == QSize(1600, 900); }));
             EXPECT_EQ(dialog->panel()->geometry().center(), dialog->rect().center());
         }},
        {"the window losing activation",
         [this] {
             // Sent by hand and handled before sendEvent returns. The window stays really active,
             // so the next row can still open the menu.
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(&window, &deactivate);
         }},
        {"closing the dialog", [this] { dialog->close(); }},
    };
    // Closing has to be the last row, because the rows before it leave the dialog open for the
    // next openMenu().
    for (const auto& [what, act] : cases) {
        SCOPED_TRACE(what);
        openMenu();
        act();
        // Right after close() the object still exists, as no event loop has run to delete it, so
        // its menu can be asked.
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(dialog->menu()->isVisible());
    }
    // Of the three rows only the last one closes the dialog, hence one signal.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(confirmed);
}

}
