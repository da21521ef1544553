/*
 * Checks that clicks on a ball's buttons become card item reports only between the call to follow
 * and the ball's destruction. The reports pass the clicks to a reporter, a journal records the
 * resulting events, and the item ids found there are compared in order.
 */
#include "AnalyticsJournal.h"

#include "account/AgentInfoManager.h"
#include "float/FloatAnalyticsReporter.h"
#include "float/FloatBallReports.h"
#include "float/ball/VyrPopupBall.h"
#include "game/BuddyPlayStatus.h"
#include "support/game/PlaySessionOver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using lumiaro::FloatAnalyticsReporter;
using lumiaro::FloatBallReports;

TEST(FloatBallReports, TheBallsCardItemsAreReportedOnlyOnceFollowedAndNoLongerThanTheBallLives)
{
    float_tests::AnalyticsJournal journal;
    lumiaro::buddy::BuddyPlayStatus play;
    AgentInfoManager agents;
    FloatAnalyticsReporter reporter{play, agents};
    testing_support::PlaySessionOver ballSession{play};
    FloatBallReports reports(reporter);
    {
        VyrPopupBall ball{ballSession.session()};
        // Not yet followed: nothing is reported.
        emit ball.mouthCloseBtnClicked();
        reports.follow(ball);
        emit ball.endVoiceChangeBtnClicked();
        emit ball.mouthCloseBtnClicked();
    }
    // The ball is gone; the reports hear nothing more and hold nothing of it.

    std::vector<std::string> items;
    for (const auto& event : journal.events()) {
        // The journal may hold other events as well, so the card item clicks are picked out by
        // their code.
        if (event.code == "click#floating_state#card_item")
            items.push_back(event.param("item_id"));
    }
    // Three clicks were emitted and two are expected: the first MouthClose came before follow and
    // left no trace.
    EXPECT_EQ(items,
              (std::vector<std::string>{std::to_string(FloatAnalyticsReporter::EndVoiceChange),
                                        std::to_string(FloatAnalyticsReporter::MouthClose)}));
}
