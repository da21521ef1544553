/*
 * Checks the two signals that tell the rest of the program which character is current and what
 * materials it has. A change of character sends the id first and the materials after it, while an
 * update of a character's data passes materials on only if that character is the current one of a
 * signed-in user.
 */
#include "float/ball/BotStateNotifier.h"
#include "account/AgentInfoManager.h"
#include "core/config/UserConfig.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using lumiaro::BotStateNotifier;

TEST(BotStateNotifier, AnnouncesTheCharacterThenItsMaterialsEvenWithoutAny)
{
    UserConfig::setUserId(QStringLiteral("notifier-user"));
    AgentInfoManager agents;
    BotStateNotifier notifier{agents};
    // Both signals write into one list, since separate spies would not show which came first.
    QStringList order;
    const auto first = QObject::connect(&notifier, &BotStateNotifier::currentAgentIdChanged,
                                        [&](const QString& id) { order << "agent:" + id; });
    const auto second =
        QObject::connect(&notifier, &BotStateNotifier::floatPageMaterialsChanged,
                         [&](const QString& json) { order << "materials:" + json; });
    notifier.notifyCurrentAgentIdChanged(QStringLiteral("agent-7"));
    // No materials are known for this character, yet the second signal still comes, with empty
    // text after the prefix.
    EXPECT_EQ(order, QStringList({"agent:agent-7", "materials:"}));
    // The list was declared after the notifier and is destroyed before it, so the listeners that
    // refer to it are cut off first.
    QObject::disconnect(first);
    QObject::disconnect(second);
    UserConfig::setUserId({});
}

TEST(BotStateNotifier, PassesFreshMaterialsOnOnlyForTheCurrentCharacter)
{
    AgentInfoManager agents;
    BotStateNotifier notifier{agents};
    QSignalSpy materials(&notifier, &BotStateNotifier::floatPageMaterialsChanged);
    // Signed out, nobody's character is current.
    notifier.onAgentInfoUpdated(QStringLiteral("agent-7"));
    EXPECT_EQ(materials.count(), 0);

    UserConfig::setUserId(QStringLiteral("notifier-user"));
    UserConfig::setCurrentAgentId(QStringLiteral("agent-7"));
    // An update for agent-8 stays silent while agent-7 is current; the same call for agent-7 then
    // gives exactly one signal.
    notifier.onAgentInfoUpdated(QStringLiteral("agent-8"));
    EXPECT_EQ(materials.count(), 0);
    notifier.onAgentInfoUpdated(QStringLiteral("agent-7"));
    EXPECT_EQ(materials.count(), 1);
    UserConfig::setUserId({});
}

}
