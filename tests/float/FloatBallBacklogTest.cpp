#include "float/FloatBallBacklog.h"

#include <gtest/gtest.h>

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
