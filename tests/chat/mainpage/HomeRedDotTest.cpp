/*
 * Checks how the home button's red dot follows a shared dot service, with a fixture server that
 * records the questions it gets. Local changes go in through applyRedDot and come out as the
 * changed signal; server traffic is judged by the number and content of GetRedDotInfo records. The
 * service belongs to the test fixture, so what one HomeRedDot learns is still known to the next.
 */
#include "chat/mainpage/HomeRedDot.h"
#include "mailbox/RedDotService.h"
#include "proto/e_proxy.pb.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"
#include "support/session/ServerFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using lumiaro::chatpage::HomeRedDot;
using nexo::qz::common::RED_POS_HOME_MSG;
using nexo::qz::common::RED_POS_SITE_MSG;

namespace {

class ChatPageHomeDot : public WithServer {
protected:
    /// Asks for the mailbox's dot and waits for the answer: whatever was asked before it has
    /// arrived by then. The number of questions the server has had.
    qsizetype askMailboxDot()
    {
        bool answered = false;
        dots.fetchRedDotInfo({RED_POS_SITE_MSG},
                             [&](const RedDotService::States&) { answered = true; });
        EXPECT_TRUE(test::waitUntil([&] { return answered; }));
        // The count includes the question just asked here, so a case that expects no other traffic
        // expects 1, not 0.
        return server.record("GetRedDotInfo").size();
    }

    RedDotService dots;
    QObject page;
};

}

TEST_F(ChatPageHomeDot, TellsOfTheHomeButtonsDotAlone)
{
    // Gives the home position a known state before the dot object exists; the later true and false
    // are then two real changes, each signalled and logged once.
    dots.applyRedDot(RED_POS_HOME_MSG, false);
    HomeRedDot home(&dots, &page);
    QSignalSpy changed(&home, &HomeRedDot::changed);
    testing_support::LogCapture log;

    dots.applyRedDot(RED_POS_SITE_MSG, true);
    EXPECT_EQ(changed.count(), 0);
    dots.applyRedDot(RED_POS_HOME_MSG, true);
    dots.applyRedDot(RED_POS_HOME_MSG, false);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    EXPECT_FALSE(changed.at(1).at(0).toBool());
    EXPECT_EQ(log.count("Home按钮红点状态更新: hasRedDot=1"), 1);
    EXPECT_EQ(log.count("Home按钮红点状态更新: hasRedDot=0"), 1);
}

TEST_F(ChatPageHomeDot, AsksTheServerOnlyWhenTheHomeDotIsUnknown)
{
    signIn();
    {
        HomeRedDot home(&dots, &page);
        QSignalSpy changed(&home, &HomeRedDot::changed);
        server.waitFor("GetRedDotInfo");
        const auto asked = server.record("GetRedDotInfo");
        ASSERT_EQ(asked.size(), 1);
        const auto request = asked.front().as<nexo::qz::e_proxy::GetRedDotInfoReq>();
        // One request carries both positions, the site's before the home's; two separate requests
        // would fail the size check above.
        ASSERT_EQ(request.pos_ids_size(), 2);
        EXPECT_EQ(request.pos_ids(0), RED_POS_SITE_MSG);
        EXPECT_EQ(request.pos_ids(1), RED_POS_HOME_MSG);
        // The block must not end before the answer is stored, or the second object would find the
        // state still unknown and ask again.
        ASSERT_TRUE(test::waitUntil([&] { return dots.hasState(RED_POS_HOME_MSG); }));
    }

    // Known now, it is not asked again by the next page: the next question is the mailbox's.
    HomeRedDot again(&dots, &page);
    // Two is the first object's question plus the mailbox's own; a repeat by the second object
    // would make three.
    EXPECT_EQ(askMailboxDot(), 2);
}

TEST_F(ChatPageHomeDot, WithoutAServiceNothingIsAsked)
{
    signIn();
    HomeRedDot home(nullptr, &page);
    EXPECT_EQ(askMailboxDot(), 1);
}
