#include "float/FloatPlayForm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lumiaro::FloatPlayForm;

/// A ball that writes down what it is asked, in order.
struct Ball {
    bool minimized = false;
    std::vector<std::string> asked;

    FloatPlayForm::Ball links()
    {
        return {[this] { return minimized; },
                [this](bool mini) {
                    minimized = mini;
                    asked.push_back(mini ? "dock" : "undock");
                },
                [this](bool visible, const QString& reason) {
                    asked.push_back((visible ? "show " : "hide ") + reason.toStdString());
                }};
    }
};

TEST(FloatPlayForm, PlayDocksAndShowsTheBallAndItsEndBringsBackTheUsersFormHiddenFirstWhenOff)
{
    const struct {
        const char* what;
        bool minimized;
        bool preferMinimized;
        bool switchOn;
        std::vector<std::string> entering;
        std::vector<std::string> leaving;
    } cases[] = {
        {"open ball, switch on",
         false,
         false,
         true,
         {"dock", "show playingChanged-true"},
         {"undock"}},
        {"open ball, switch off",
         false,
         false,
         false,
         {"dock", "show playingChanged-true"},
         {"hide endPlay-switchOff", "undock"}},
        // Docked already and preferred so: nothing to restore, and the ball is left shown.
        {"docked ball", true, true, false, {"show playingChanged-true"}, {}},
        // Docked by the user's preference only while play ran: it stays docked.
        {"docked preference", false, true, false, {"dock", "show playingChanged-true"}, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        Ball ball{each.minimized, {}};
        FloatPlayForm form(ball.links());
        form.enterPlay();
        EXPECT_EQ(ball.asked, each.entering);
        EXPECT_TRUE(ball.minimized);
        ball.asked.clear();
        form.leavePlay(each.preferMinimized, each.switchOn);
        EXPECT_EQ(ball.asked, each.leaving);
        EXPECT_EQ(ball.minimized, each.preferMinimized);
    }
}

TEST(FloatPlayForm, AFormChangedDuringPlayIsPutBackToThePreference)
{
    Ball ball{true, {}};
    FloatPlayForm form(ball.links());
    form.enterPlay();
    ball.minimized = false; // the user opened the ball while playing
    ball.asked.clear();
    form.leavePlay(true, true);
    EXPECT_EQ(ball.asked, std::vector<std::string>{"dock"});
}

}
