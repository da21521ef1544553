#include "game/views/StrategyFit.h"
#include "platform/desktop/FloatingWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using lumiaro::StrategyFit;

namespace {

/// A plain window, never shown, that the fit sizes and moves on the private desktop's full HD
/// screen, with what it was told to scale its content to.
struct Fitted {
    Fitted()
    {
        window.setWindowFlags(platform::floatingWindowFlags());
        fit.bindScreen(nullptr);
    }

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    QWidget window;
    bool moving = false;
    std::vector<double> scales;
    std::vector<bool> scaledInsideLayout;
    StrategyFit fit{window, StrategyFit::Window{
                                .moving = [this] { return moving; },
                                .scaleContent =
                                    [this](double x) {
                                        scales.push_back(x);
                                        scaledInsideLayout.push_back(fit.relayouting());
                                    },
                            }};
};

}

TEST(StrategyFit, SizesTheWindowForItsScreenAndTheStoredWidthUntilItIsPlaced)
{
    Fitted f;
    f.fit.relayout();
    EXPECT_EQ(f.window.size(), QSize(700, 400));
    EXPECT_EQ(f.window.minimumSize(), QSize(490, 280));
    EXPECT_EQ(f.window.maximumSize(), QSize(840, 480));
    EXPECT_EQ(f.scales, std::vector<double>{1.0});
    EXPECT_EQ(f.scaledInsideLayout, std::vector<bool>{true});
    EXPECT_FALSE(f.fit.relayouting());
    // Neither a second layout nor a second scaling at the same width scales the content again.
    f.fit.relayout();
    f.fit.applyScale();
    EXPECT_EQ(f.scales.size(), 1u);

    for (const int ignored : {0, -5}) {
        f.fit.applyPreferredWidth(ignored);
        EXPECT_EQ(f.window.size(), QSize(700, 400)) << ignored;
    }
    f.fit.applyPreferredWidth(2000);
    EXPECT_EQ(f.fit.preferredSizeDp(), QSize(840, 480));
    EXPECT_EQ(f.window.size(), QSize(840, 480));
    EXPECT_DOUBLE_EQ(f.scales.back(), 1.2);

    f.fit.setAnchor(QRect(300, 900, 80, 80), 10);
    EXPECT_FALSE(f.fit.placed());
    f.fit.placeInitially();
    EXPECT_TRUE(f.fit.placed());
    EXPECT_EQ(f.window.pos(), QPoint(300, 900 - 480 - 10));
    f.fit.applyPreferredWidth(490);
    EXPECT_EQ(f.window.size(), QSize(840, 480)) << "a stored size counts only before the placement";
}

TEST(StrategyFit, TheFirstPlacementAndEveryLayoutKeepTheWindowOnItsScreen)
{
    const QRect area = Fitted::available();
    const QPoint farthest = area.bottomRight() - QPoint(699, 399);
    const struct {
        const char* name;
        std::optional<QPoint> saved;
        QPoint placed;
    } cases[] = {
        {"stored inside", area.topLeft() + QPoint(40, 30), area.topLeft() + QPoint(40, 30)},
        {"stored past the bottom right", area.bottomRight(), farthest},
        {"stored past the top left", area.topLeft() - QPoint(500, 500), area.topLeft()},
        {"nothing stored", std::nullopt, area.bottomRight() - QPoint(699 + 16, 399 + 16)},
    };
    for (const auto& [name, saved, placed] : cases) {
        Fitted f;
        if (saved)
            f.fit.setSavedPosition(*saved);
        f.fit.placeInitially();
        EXPECT_EQ(f.window.geometry(), QRect(placed, QSize(700, 400))) << name;
    }

    Fitted f;
    f.fit.placeInitially();
    const struct {
        QPoint wanted;
        QPoint kept;
    } clamps[] = {
        {area.topLeft() + QPoint(10, 10), area.topLeft() + QPoint(10, 10)},
        {area.topLeft() - QPoint(1, 0), area.topLeft()},
        {area.bottomRight(), farthest},
        {QPoint(area.left() - 50, area.bottom()), QPoint(area.left(), farthest.y())},
    };
    for (const auto& [wanted, kept] : clamps)
        EXPECT_EQ(f.fit.clampToScreen(wanted), kept) << wanted.x() << "," << wanted.y();
    // A window that got off its screen comes back with the next layout.
    f.window.move(area.bottomRight());
    f.fit.relayout();
    EXPECT_EQ(f.window.pos(), farthest);
}

TEST(StrategyFit, NothingIsLaidOutScaledOrStoredWhileTheWindowMovesOrBeforeItIsPlaced)
{
    Fitted f;
    QSignalSpy sizes(&f.fit, &StrategyFit::sizeSaved);
    QSignalSpy positions(&f.fit, &StrategyFit::positionSaved);
    f.fit.relayout();
    EXPECT_FALSE(f.fit.steady());
    f.fit.save();
    EXPECT_TRUE(sizes.isEmpty());

    f.fit.placeInitially();
    EXPECT_TRUE(f.fit.steady());
    f.fit.save();
    ASSERT_EQ(sizes.count(), 1);
    EXPECT_EQ(sizes.first().at(0).toSize(), QSize(700, 400));
    ASSERT_EQ(positions.count(), 1);
    EXPECT_EQ(positions.first().at(0).toPoint(), f.window.pos());

    f.moving = true;
    f.window.resize(560, 320);
    f.fit.relayout();
    f.fit.applyScale();
    f.fit.save();
    EXPECT_EQ(f.window.size(), QSize(560, 320));
    EXPECT_EQ(f.scales.size(), 1u);
    EXPECT_FALSE(f.fit.steady());
    EXPECT_EQ(sizes.count(), 1);

    // Once the move ends, the window takes the size the resize reached, in design pixels.
    f.moving = false;
    f.fit.setPreferredSizeDp(QSize(560, 320));
    f.fit.relayout();
    EXPECT_EQ(f.window.size(), QSize(560, 320));
    EXPECT_DOUBLE_EQ(f.scales.back(), 0.8);
    f.fit.save();
    EXPECT_EQ(sizes.last().at(0).toSize(), QSize(560, 320));

    // A change of the bound screen lays the window out again.
    f.window.resize(700, 400);
    QScreen* screen = QGuiApplication::primaryScreen();
    emit screen->availableGeometryChanged(screen->availableGeometry());
    EXPECT_EQ(f.window.size(), QSize(560, 320));
}
