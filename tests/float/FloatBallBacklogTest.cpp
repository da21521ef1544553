#include "float/FloatBallBacklog.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using lumiaro::FloatBallBacklog;

TEST(FloatBallBacklog, TheLastWordOfEachIsHandedOverOnce)
{
    FloatBallBacklog nothing;
    EXPECT_EQ(nothing.takeMaterials(), std::nullopt);
    EXPECT_FALSE(nothing.takeLaunching());
    EXPECT_EQ(nothing.takePrewarmAgent(), std::nullopt);

    FloatBallBacklog backlog;
    backlog.setMaterials(QStringLiteral("{\"a\":1}"));
    backlog.setMaterials(QStringLiteral("{\"a\":2}"));
    backlog.setLaunching(true);
    backlog.setPrewarmAgent(QStringLiteral("agent-1"));
    backlog.setPrewarmAgent(QStringLiteral("agent-2"));
    EXPECT_EQ(backlog.takeMaterials(), QStringLiteral("{\"a\":2}"));
    EXPECT_TRUE(backlog.takeLaunching());
    EXPECT_EQ(backlog.takePrewarmAgent(), QStringLiteral("agent-2"));
    EXPECT_EQ(backlog.takeMaterials(), std::nullopt);
    EXPECT_FALSE(backlog.takeLaunching());
    EXPECT_EQ(backlog.takePrewarmAgent(), std::nullopt);

    // Empty materials are still news; a launch that ended and no character are none.
    backlog.setMaterials(QString());
    backlog.setLaunching(true);
    backlog.setLaunching(false);
    backlog.setPrewarmAgent(QStringLiteral("agent-3"));
    backlog.setPrewarmAgent(QString());
    EXPECT_EQ(backlog.takeMaterials(), QString());
    EXPECT_FALSE(backlog.takeLaunching());
    EXPECT_EQ(backlog.takePrewarmAgent(), std::nullopt);
}

TEST(FloatBallBacklog, WhatIsOfferedIsKeptUntilTheBallIsBuiltAndLetGoAfter)
{
    const struct {
        const char* what;
        /// Offers the item; answers whether the backlog said it kept it, where it says so.
        std::function<std::optional<bool>(FloatBallBacklog&)> offer;
        /// Takes the item; answers whether something was there to hand over.
        std::function<bool(FloatBallBacklog&)> take;
    } cases[] = {
        {"materials",
         [](FloatBallBacklog& b) -> std::optional<bool> {
             b.offerMaterials(QStringLiteral("{\"a\":1}"));
             return std::nullopt;
         },
         [](FloatBallBacklog& b) { return b.takeMaterials() == QStringLiteral("{\"a\":1}"); }},
        {"launch",
         [](FloatBallBacklog& b) -> std::optional<bool> {
             b.offerLaunching(true);
             return std::nullopt;
         },
         [](FloatBallBacklog& b) { return b.takeLaunching(); }},
        {"pet",
         [](FloatBallBacklog& b) -> std::optional<bool> {
             return b.offerPrewarmAgent(QStringLiteral("agent-1"));
         },
         [](FloatBallBacklog& b) { return b.takePrewarmAgent() == QStringLiteral("agent-1"); }},
    };
    for (const auto& [what, offer, take] : cases) {
        SCOPED_TRACE(what);
        // Before the ball: kept, and still there to be taken after the build began.
        FloatBallBacklog before;
        EXPECT_TRUE(before.ballPending());
        EXPECT_NE(offer(before), std::optional<bool>(false));
        before.markBallBuilt();
        EXPECT_FALSE(before.ballPending());
        EXPECT_TRUE(take(before));
        EXPECT_FALSE(take(before));

        // After the ball: nothing is kept, and the pet is said to be the caller's.
        FloatBallBacklog after;
        after.markBallBuilt();
        EXPECT_NE(offer(after), std::optional<bool>(true));
        EXPECT_FALSE(take(after));
    }
}
