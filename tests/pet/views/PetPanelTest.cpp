/*
 * Builds the pet panel in a real, exposed window and checks layout, style choice, outside clicks
 * and the pet switch by reading widget geometry, simulating mouse clicks and counting signals. The
 * shared fixture puts the panel, its style container and an unrelated sibling widget into one
 * window, so that a click can land inside or outside the panel. Signal spies are attached before
 * the action they observe, and their arguments are read once the count is known. The last test
 * covers the loading view on its own, in a parent of 270 by 540.
 */
#include "pet/views/Live2dLoadingView.h"
#include "pet/views/MainPetContainer.h"
#include "pet/views/MainPetPanel.h"
#include "pet/views/MainPetStyleButton.h"
#include "pet/views/PetSwitchCard.h"
#include "pet/views/RoundedCornerLabel.h"
#include "ui/controls/FloatBallVisibilityToggle.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lumiaro::MainPetContainer;
using lumiaro::MainPetPanel;
using UserConfig::PetStyle;

/// The panel in a window of the design's width, so that one design pixel is one pixel.
struct PanelFixture {
    PanelFixture()
    {
        // The checked positions are absolute pixels for a 1920 by 1080 window, so another size
        // here would invalidate the expected rectangles.
        window.resize(1920, 1080);
        other = new QWidget(&window);
        // Starts at x 1500, well to the right of the 450 pixel wide panel, so a click on it counts
        // as outside.
        other->setGeometry(1500, 100, 200, 200);
        panel = new MainPetPanel(&window);
        container = new MainPetContainer({}, {}, panel);
        panel->setStyleContainer(container);
        window.show();
        // EXPECT is used because ASSERT returns from the function, which does not compile in a
        // constructor; a failure here therefore still lets the test body run.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    QWidget* other = nullptr;
    MainPetPanel* panel = nullptr;
    MainPetContainer* container = nullptr;
};

TEST(PetPanel, PartsSitWhereTheDesignPutsThem)
{
    PanelFixture fixture;
    fixture.panel->relayout();
    EXPECT_EQ(fixture.panel->size(), QSize(450, 1080));
    EXPECT_EQ(fixture.panel->switchCard()->geometry(), QRect(38, 128, 380, 88));
    EXPECT_EQ(fixture.container->geometry(), QRect(76, 268, 300, 786));
    // Each button is 330 wide in a column of 300, so x is (300 - 330) / 2 = -15 and 15 pixels are
    // cut on either side. Vertically the first covers 20 to 379 and the second starts at 420,
    // leaving a gap of 40.
    for (const auto& [style, top] : {std::pair{PetStyle::Live2D, 20}, {PetStyle::Comic, 420}}) {
        const QWidget* button = fixture.container->button(style);
        EXPECT_EQ(button->geometry(), QRect((300 - 330) / 2, top, 330, 360));
    }
    const auto* tip = fixture.panel->findChild<QWidget*>(QStringLiteral("tipContainer"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->geometry(), QRect(75, 240, 300, 32));
    const auto* background = fixture.panel->findChild<lumiaro::botskin::RoundedCornerLabel*>(
        QStringLiteral("backgroundLabel"));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->geometry(), QRect(0, 0, 450, 1080));
    EXPECT_FALSE(background->pixmap().isNull());
    // Rounded towards the page's edge only: the right side meets the page's content.
    EXPECT_EQ(background->leftRadius(), 8.0);
    EXPECT_EQ(background->rightRadius(), 0.0);
}

TEST(PetPanel, ChoosingAStyleSelectsItAndAnnouncesItEvenWhenAlreadyChosen)
{
    PanelFixture fixture;
    QSignalSpy chosen(fixture.panel, &MainPetPanel::styleSelected);
    auto* cartoon = fixture.container->button(PetStyle::Live2D);
    auto* comic = fixture.container->button(PetStyle::Comic);
    QTest::mouseClick(comic, Qt::LeftButton);
    EXPECT_TRUE(comic->isSelected());
    EXPECT_FALSE(cartoon->isSelected());
    // The second click on the chosen style must not deselect it, yet must still signal: the three
    // clicks in this test give three signals, and index 1 is this repeated one.
    QTest::mouseClick(comic, Qt::LeftButton);
    EXPECT_TRUE(comic->isSelected());
    QTest::mouseClick(cartoon, Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 3);
    EXPECT_EQ(chosen[1][0].value<PetStyle>(), PetStyle::Comic);
    EXPECT_EQ(chosen[2][0].value<PetStyle>(), PetStyle::Live2D);
    EXPECT_TRUE(cartoon->isSelected());
    EXPECT_FALSE(comic->isSelected());
}

TEST(PetPanel, TheChosenStylesCardShowsItsRimOnBothSidesOfTheColumn)
{
    // The column is narrower than the style buttons and cuts their sides: the chosen card's rim
    // must still show at the column's edges, where the plain card shows none.
    PanelFixture fixture;
    fixture.panel->relayout();
    const QImage shown = fixture.container->grab().toImage();
    // A loose colour range, strong red and green with weaker blue, so that blending at the rim
    // does not have to match an exact shade.
    const auto isGold = [](QRgb pixel) {
        return qRed(pixel) > 200 && qGreen(pixel) > 150 && qBlue(pixel) < 160;
    };
    const int cartoonMiddle = 20 + 165;
    const int comicMiddle = 420 + 165;
    const bool cartoonChosen = fixture.container->button(PetStyle::Live2D)->isSelected();
    // Which style starts out selected is read from the widget, so the test holds for either
    // default.
    const int chosenMiddle = cartoonChosen ? cartoonMiddle : comicMiddle;
    const int plainMiddle = cartoonChosen ? comicMiddle : cartoonMiddle;
    // Samples two pixels in from each edge: in a grab 300 pixels wide these are columns 2 and 297.
    for (const int x : {2, shown.width() - 3}) {
        EXPECT_TRUE(isGold(shown.pixel(x, chosenMiddle))) << "no rim at x " << x;
        EXPECT_FALSE(isGold(shown.pixel(x, plainMiddle))) << "a rim on the plain card at x " << x;
    }
}

TEST(PetPanel, PressesOutsideAreReportedOnlyWhileShown)
{
    PanelFixture fixture;
    QSignalSpy outside(fixture.panel, &MainPetPanel::outsideClicked);
    fixture.panel->show();
    QTest::mouseClick(fixture.container->button(PetStyle::Comic), Qt::LeftButton);
    EXPECT_EQ(outside.count(), 0);
    // The signal carries global coordinates, so the local point (10, 20) is mapped through the
    // clicked widget before comparing.
    QTest::mouseClick(fixture.other, Qt::LeftButton, {}, QPoint(10, 20));
    ASSERT_EQ(outside.count(), 1);
    EXPECT_EQ(outside[0][0].toPoint(), fixture.other->mapToGlobal(QPoint(10, 20)));
    fixture.panel->hide();
    // The same click as before, now with the panel hidden, must leave the count at 1.
    QTest::mouseClick(fixture.other, Qt::LeftButton, {}, QPoint(10, 20));
    EXPECT_EQ(outside.count(), 1);
}

TEST(PetPanel, TheSwitchFollowsTheFloatingWindowWithoutSignalling)
{
    PanelFixture fixture;
    QSignalSpy toggled(fixture.panel, &MainPetPanel::petSwitchToggled);
    auto* toggle = fixture.panel->switchCard()->toggle();
    // Setting true twice covers a repeated value, and ending on false leaves the switch off, so
    // the user's click below turns it on and signals true.
    for (const bool checked : {true, true, false}) {
        fixture.panel->setPetSwitchChecked(checked);
        EXPECT_EQ(toggle->isChecked(), checked);
    }
    EXPECT_EQ(toggled.count(), 0);
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_TRUE(toggled[0][0].toBool());
}

TEST(PetLoadingView, AnEmptyTextHidesTheLineButKeepsThePicture)
{
    QWidget pet;
    pet.resize(270, 540);
    lumiaro::Live2dLoadingView view(&pet);
    view.resize(pet.size());
    pet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pet));
    EXPECT_EQ(view.text(), QStringLiteral("桌宠连接中..."));
    // In a height of 540 the expression gives (540 - 110) / 2 + 110 = 325, and the line starts 12
    // above that, at 313.
    EXPECT_EQ(view.textLabel()->y(), qRound((540 - 110) / 2.0 + 110) - 12);
    view.setText(QString());
    EXPECT_FALSE(view.textLabel()->isVisible());
    const QImage frame = view.grab().toImage();
    // (135, 270) is the centre of the 270 by 540 view; any alpha above zero there shows that
    // something is still painted without the text.
    EXPECT_GT(qAlpha(frame.pixel(135, 270)), 0) << "the placeholder picture is gone";
    view.setText(QStringLiteral("桌宠连接中...(40%)"));
    EXPECT_TRUE(view.textLabel()->isVisible());
    EXPECT_EQ(view.textLabel()->text(), QStringLiteral("桌宠连接中...(40%)"));
}

}
