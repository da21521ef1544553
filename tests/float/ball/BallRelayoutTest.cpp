#include "float/ball/BallRelayout.h"

#include "core/config/UserConfig.h"
#include "float/ball/AvatarPanelView.h"
#include "float/ball/AvatarZoom.h"
#include "float/ball/BallAgentLayout.h"
#include "float/ball/BallChatInput.h"
#include "float/ball/BallDockedAvatar.h"
#include "float/ball/BallFormLayout.h"
#include "float/ball/BallFormPlace.h"
#include "float/ball/BallGeometry.h"
#include "float/ball/BallLayout.h"
#include "float/ball/BallPetView.h"
#include "float/ball/BallShownPicture.h"
#include "float/ball/BallWindowPlace.h"
#include "float/ball/ExpandedControlPanelView.h"
#include "float/ball/PopupBallModel.h"
#include "float/ball/PopupBallViewModel.h"
#include "pet/views/VyrLive2DPet.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QList>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace {

using lumiaro::BallLayout;
using lumiaro::PanelSide;

constexpr int kWaitMs = 3000;
constexpr int kNotch = 120;

QList<int> screenHeights()
{
    QList<int> heights;
    for (const QScreen* screen : QGuiApplication::screens())
        heights.append(screen->geometry().height());
    return heights;
}

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

class Relayout : public testing::Test {
protected:
    Relayout()
    {
        // A user of each case's own, so that a zoom one case stores never meets the next.
        UserConfig::setUserId(
            QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Frameless, as the ball is: a frame the window manager adds later would move it.
        window.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    }
    ~Relayout() override { UserConfig::setUserId({}); }

    /// What the links were told, but the input region, which every step sets.
    QStringList told;
    double scale = 1.0;

    QWidget window;
    lumiaro::PopupBallViewModel viewModel;
    lumiaro::PopupBallModel& model = *viewModel.model();
    lumiaro::ExpandedControlPanelView* panel = new lumiaro::ExpandedControlPanelView(&window);
    lumiaro::AvatarPanelView* avatar = new lumiaro::AvatarPanelView(&window);
    lumiaro::BallChatInput chat{panel->chatInput(), panel->sendButton(), &model, nullptr};
    lumiaro::AvatarZoom zoom;
    lumiaro::BallFormLayout form{
        {.window = window, .panel = *panel, .avatar = *avatar, .chat = chat, .zoom = zoom}};
    lumiaro::BallDockedAvatar* docked = new lumiaro::BallDockedAvatar(window);
    lumiaro::BallShownPicture picture{*avatar, *docked};
    lumiaro::BallWindowPlace place{window};
    lumiaro::BallPetView pet{*avatar, *avatar->label(), nullptr};
    lumiaro::BallFormPlace formPlace{
        {.window = window,
         .viewModel = viewModel,
         .panel = *panel,
         .avatar = *avatar,
         .docked = *docked,
         .picture = picture,
         .place = place},
        {.scale = [this] { return scale; },
         .content = [this]() -> const QWidget* { return pet.content(*avatar); },
         .dockedMoved = [] {}}};
    lumiaro::BallAgentLayout agentLayout{
        {.model = model, .zoom = zoom, .window = window, .avatar = *avatar},
        {.modelShown = [] { return false; },
         .loadedModel = [] { return QString(); },
         .layOut = [] {},
         .goTo = [](QPoint) {}},
        nullptr};
    lumiaro::BallRelayout relayout{
        {.window = window,
         .viewModel = viewModel,
         .avatar = *avatar,
         .zoom = zoom,
         .form = form,
         .formPlace = formPlace,
         .place = place,
         .picture = picture,
         .pet = pet,
         .agentLayout = agentLayout},
        {.scale = [this] { return scale; },
         .callMode = [] { return false; },
         .rescaleSpeakers = [this] { told << QStringLiteral("rescale speakers"); },
         .leaveDocked = [this] { told << QStringLiteral("leave docked"); },
         .followSpeaker = [this] { told << QStringLiteral("follow speaker"); },
         .fitSpeakers = [this] { told << QStringLiteral("fit speakers"); },
         .placeSpeakEffect = [this] { told << QStringLiteral("place effect"); },
         .present = [this] { told << QStringLiteral("present"); },
         .renderingChanged = [this] { told << QStringLiteral("rendering changed"); },
         .updateInputRegion = [] {},
         .syncModel = [this] { relayout.fitModel(); }}};

    /// The avatar at `zoomed` in the middle of the window, the panel beside it on `side`.
    void expectPlaced(double zoomed, PanelSide side) const
    {
        const BallLayout layout(scale);
        EXPECT_EQ(avatar->size(), layout.avatar(zoomed, false));
        const BallLayout::Placement placement =
            layout.place(window.size(), avatar->size(), panel->size(), side);
        EXPECT_EQ(avatar->pos(), placement.avatar);
        EXPECT_EQ(panel->pos(), placement.panel);
        EXPECT_DOUBLE_EQ(pet.pet().scale, scale);
        EXPECT_DOUBLE_EQ(pet.pet().zoom, zoomed);
    }

    /// Shows the window, moves it to `topLeft` and waits until it is there: the window manager
    /// places a window as it maps it, wherever it was asked to go before.
    bool showAt(QPoint topLeft)
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        window.move(topLeft);
        return QTest::qWaitFor([&] { return window.frameGeometry().topLeft() == topLeft; },
                               kWaitMs);
    }
};

// At each scale the window has room for the largest avatar the screens allow with a panel on
// either side; a zoom the screens no longer allow at a larger scale comes down with the avatar.
TEST_F(Relayout, AtAScaleTheWindowFitsTheLargestAvatarAndTheAvatarAndPanelSitSideBySide)
{
    relayout.layOutAtScale();
    ASSERT_TRUE(relayout.zoomBy(kNotch * 1000)) << "the zoom goes to the largest at scale 1";
    const double largestAtOne = zoom.zoom();
    for (const double at : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(at);
        scale = at;
        told.clear();
        relayout.layOutAtScale();
        const double largest = lumiaro::ballgeometry::maxZoomFor(screenHeights(), scale);
        EXPECT_DOUBLE_EQ(zoom.maxZoom(), largest);
        EXPECT_DOUBLE_EQ(zoom.zoom(), std::min(largestAtOne, largest));
        const QSize panelSize = BallLayout(scale).panel(0);
        EXPECT_EQ(panel->size(), panelSize);
        EXPECT_EQ(window.minimumSize(), BallLayout(scale).window(largest, panelSize));
        EXPECT_EQ(window.maximumSize(), window.minimumSize());
        expectPlaced(zoom.zoom(), PanelSide::Right);
        EXPECT_EQ(told, QStringList({"rescale speakers", "place effect"}))
            << "open, nothing of the docked form is pinned or fitted";

        relayout.placeSide(PanelSide::Left);
        expectPlaced(zoom.zoom(), PanelSide::Left);
        EXPECT_FALSE(docked->label()->isVisible());
    }
}

// Docked, the avatar goes plain and hidden, the docked avatar takes its place at the screen's
// left edge and the speakers fit it; open again, the popups and bubbles go first, and the window
// goes back where it stood with the avatar at its zoom.
TEST_F(Relayout, TheBallDocksAtTheLeftEdgeAndOpensAgainWhereItStood)
{
    relayout.layOutAtScale();
    ASSERT_TRUE(relayout.zoomBy(kNotch * 3));
    const double zoomed = zoom.zoom();
    const QRect screen = available();
    const QPoint stood(screen.center().x() - window.width() / 2, screen.top());
    ASSERT_TRUE(showAt(stood));
    model.setButtonPanelVisible(true);

    told.clear();
    model.setMinimized(true);
    relayout.setMinimized(true);
    EXPECT_EQ(told, QStringList({"follow speaker", "fit speakers"}));
    EXPECT_EQ(place.openPlace(), stood);
    EXPECT_FALSE(model.buttonPanelVisible());
    EXPECT_TRUE(avatar->isHidden());
    EXPECT_EQ(avatar->size(), BallLayout(scale).avatar(1.0, false)) << "the docked avatar is plain";
    EXPECT_DOUBLE_EQ(pet.pet().zoom, 1.0);
    EXPECT_TRUE(docked->label()->isVisible());
    const QPoint target = lumiaro::ballgeometry::miniAvatarTarget(screen, BallLayout::kMiniLeft,
                                                                  BallLayout::kMiniRaise);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return docked->label()->mapToGlobal(QPoint()) == target; }, kWaitMs))
        << "the docked avatar sits at its place on the screen";

    told.clear();
    model.setMinimized(false);
    relayout.setMinimized(false);
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.front(), "leave docked") << "the docked form's popups go before anything moves";
    EXPECT_TRUE(told.contains("follow speaker"));
    EXPECT_EQ(told.back(), "present");
    EXPECT_FALSE(avatar->isHidden());
    EXPECT_FALSE(docked->label()->isVisible());
    expectPlaced(zoomed, viewModel.panelSide());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry().topLeft() == stood; }, kWaitMs))
        << "open again where it stood";
}

// A wheel turn zooms the open avatar a tenth a notch, never past what the screens allow nor
// below 0.4, and lays it out at once; a turn that changes nothing lays nothing out.
TEST_F(Relayout, AWheelTurnZoomsTheAvatarWithinItsLimitsAndLaysItOut)
{
    relayout.layOutAtScale();
    const double largest = zoom.maxZoom();
    ASSERT_GT(largest, 1.1);
    const struct {
        const char* turn;
        int delta;
        bool changes;
        double zoomed;
    } cases[] = {
        {"a notch up", kNotch, true, 1.1},
        {"far past the largest", kNotch * 1000, true, largest},
        {"a notch up at the largest", kNotch, false, largest},
        {"far below the smallest", -kNotch * 1000, true, lumiaro::ballgeometry::kMinZoom},
        {"a notch down at the smallest", -kNotch, false, lumiaro::ballgeometry::kMinZoom},
    };
    for (const auto& [turn, delta, changes, zoomed] : cases) {
        SCOPED_TRACE(turn);
        avatar->resize(1, 1);
        EXPECT_EQ(relayout.zoomBy(delta), changes);
        EXPECT_NEAR(zoom.zoom(), zoomed, 1e-9);
        if (changes)
            expectPlaced(zoom.zoom(), viewModel.panelSide());
        else
            EXPECT_EQ(avatar->size(), QSize(1, 1)) << "nothing is laid out";
    }
}

}
