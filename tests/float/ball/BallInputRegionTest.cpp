/*
 * Checks which parts of the ball's window take the pointer. region() joins the areas of the parts
 * that show, and update() hands the result to the desktop presence once the window is on the
 * screen. The model and the avatar lie in the same place, and the model goes first: while it
 * shows, only what it has drawn counts there.
 */
#include "float/ball/BallInputRegion.h"
#include "float/ball/AvatarPanelView.h"
#include "float/ball/BallDesktopPresence.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QWidget>

namespace {

using lumiaro::BallInputRegion;

// Much smaller than the 120 by 200 model widget, so a region built from the widget's geometry
// instead of the drawn area would fail.
const QRect kModelDrawn(20, 30, 40, 50);

class InputRegion : public testing::Test {
protected:
    InputRegion()
    {
        // Model and avatar share one rectangle, while the panel and the docked avatar lie apart
        // from it and from each other, so each part can be told apart in the joined region.
        window.resize(500, 400);
        model->setGeometry(0, 0, 120, 200);
        avatar->setGeometry(0, 0, 120, 200);
        panel->setGeometry(130, 10, 300, 160);
        docked->setGeometry(0, 250, 60, 60);
    }

    QWidget window;
    QWidget* model = new QWidget(&window);
    lumiaro::AvatarPanelView* avatar = new lumiaro::AvatarPanelView(&window);
    QWidget* panel = new QWidget(&window);
    QLabel* docked = new QLabel(&window);
    lumiaro::BallDesktopPresence* presence = new lumiaro::BallDesktopPresence(window);
    // Counts the calls for the model's region. It stands before `region`, whose callback
    // increments it.
    int modelAsked = 0;
    BallInputRegion region{*presence,
                           {.window = window,
                            .model = *model,
                            .modelRegion =
                                [this] {
                                    ++modelAsked;
                                    return QRegion(kModelDrawn);
                                },
                            .avatar = *avatar,
                            .panel = *panel,
                            .dockedAvatar = *docked}};
};

TEST_F(InputRegion, EachPartTakesThePointerWhileItShowsTheModelBeforeTheAvatar)
{
    // The avatar gives its opaque area in its own coordinates, so it is moved by the avatar's
    // position to be comparable with the window's region.
    const QRegion avatarOpaque = avatar->opaqueRegion().translated(avatar->pos());
    const struct {
        bool model, avatar, panel, docked;
        QRegion expected;
    } cases[] = {
        {true, true, false, false, QRegion(kModelDrawn)},
        {false, true, false, false, avatarOpaque},
        {false, false, true, false, QRegion(panel->geometry())},
        {false, false, false, true, QRegion(docked->geometry())},
        {true, false, true, true, QRegion(kModelDrawn) + panel->geometry() + docked->geometry()},
        {false, false, false, false, QRegion()},
    };
    for (const auto& [withModel, withAvatar, withPanel, withDocked, expected] : cases) {
        SCOPED_TRACE(testing::Message() << withModel << withAvatar << withPanel << withDocked);
        // The window itself is never shown in this test, so isVisible() is false for every part.
        // The expected regions hold only if each part is judged by its own hidden flag.
        model->setVisible(withModel);
        avatar->setVisible(withAvatar);
        panel->setVisible(withPanel);
        docked->setVisible(withDocked);
        EXPECT_EQ(region.region(), expected);
    }
}

TEST_F(InputRegion, TheWindowTakesTheRegionOnceItIsOnTheScreen)
{
    // With the model hidden, the avatar stands in for it, and the count below shows that the
    // model's region is not asked for.
    model->hide();
    docked->hide();
    region.update();
    EXPECT_EQ(modelAsked, 0);
    EXPECT_TRUE(presence->inputRegion().isEmpty()) << "a window never shown takes no region";

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Called again after the window is exposed, since the first update() left no region behind.
    region.update();
    EXPECT_EQ(presence->inputRegion(), region.region());
    EXPECT_TRUE(presence->inputRegion().contains(panel->geometry().center()));

    model->show();
    region.update();
    EXPECT_TRUE(presence->inputRegion().contains(kModelDrawn.center()));
    // The point is inside the model's and the avatar's widgets but outside the drawn area, which
    // starts at (20, 30). It stays out because the avatar no longer counts once the model shows.
    EXPECT_FALSE(presence->inputRegion().contains(QPoint(5, 5))) << "beside the drawn model";
}

}
