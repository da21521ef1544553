#include "float/ball/AgentLayoutDeferral.h"

#include <gtest/gtest.h>

namespace {

using Shown = lumiaro::AgentLayoutDeferral::Shown;

const QString kA = QStringLiteral("agent-a");
const QString kB = QStringLiteral("agent-b");
const QString kModelA = QStringLiteral("https://cdn.example/a.zip");
const QString kModelB = QStringLiteral("https://cdn.example/b.zip");

// A layout waits only for content not yet on show: another model loaded where a model shows
// (never before the first one is), another character where a picture shows; never for the
// docked avatar.
TEST(AgentLayoutDeferral, ALayoutWaitsForContentNotYetOnShow)
{
    const struct {
        const char* what;
        Shown shown;
        QString applied;
        QString agent;
        QString model;
        bool defer;
    } cases[] = {
        {"docked", {true, true, kModelA}, kA, kB, kModelB, false},
        {"another model", {false, true, kModelA}, kA, kA, kModelB, true},
        {"the model on show", {false, true, kModelA}, kA, kB, kModelA, false},
        {"no model asked for", {false, true, kModelA}, kA, kB, QString(), false},
        {"no model loaded yet", {false, true, QString()}, kA, kB, kModelB, false},
        {"no model loaded nor asked for", {false, true, QString()}, kA, kB, QString(), false},
        {"another character", {false, false, QString()}, kA, kB, QString(), true},
        {"the character laid out", {false, false, QString()}, kA, kA, QString(), false},
        {"nothing laid out yet", {false, false, QString()}, QString(), kB, QString(), false},
        {"no character", {false, false, QString()}, kA, QString(), QString(), false},
    };
    for (const auto& c : cases) {
        lumiaro::AgentLayoutDeferral deferral;
        deferral.setApplied(c.applied);
        EXPECT_EQ(deferral.shouldDefer(c.shown, c.agent, c.model), c.defer) << c.what;
    }
}

// A wait ends once, for the character it was for, which is then the one laid out.
TEST(AgentLayoutDeferral, AWaitEndsOnceForItsCharacter)
{
    lumiaro::AgentLayoutDeferral deferral;
    deferral.setApplied(kA);
    EXPECT_FALSE(deferral.take());

    deferral.defer(kB);
    deferral.defer(kB);
    EXPECT_TRUE(deferral.pending());
    EXPECT_EQ(deferral.take(), kB);
    EXPECT_EQ(deferral.appliedAgent(), kB);
    EXPECT_FALSE(deferral.pending());
    EXPECT_FALSE(deferral.take());

    deferral.defer(kA);
    deferral.cancel();
    EXPECT_FALSE(deferral.pending());
    EXPECT_FALSE(deferral.take());
    EXPECT_EQ(deferral.appliedAgent(), kB);
}

}
