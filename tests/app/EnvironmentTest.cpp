/*
 * Checks how a stored number becomes the program's environment and what a switch sets off. The
 * number lives in the global store and takes effect in the process at reload(), so a case writes
 * or removes it and reloads before it looks. A switch asks for the sign-out and the removal of
 * user data, stores the new number and asks for a restart later. Store and manager are shared by
 * the whole process, so the cases set their own starting state.
 */
#include "core/config/ConfigKeys.h"
#include "core/config/QvstConfig.h"
#include "core/environment/EnvironmentManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <string>
#include <vector>

namespace lumiaro {
namespace {

using Environment = EnvironmentManager::Environment;

QvstStore& globalStore()
{
    return QvstConfig::instance().globalStore();
}

TEST(Environment, AnythingButTestOrGrayIsProduction)
{
    const struct {
        std::optional<int> stored;
        Environment current;
    } cases[] = {{{}, Environment::Production},
                 {1, Environment::Test},
                 {2, Environment::Gray},
                 {7, Environment::Production}};
    for (const auto& [stored, current] : cases) {
        // An empty optional stands for a number that was never stored, so the key is removed
        // instead of set.
        if (stored)
            globalStore().setInt(QString(ConfigKeys::Environment), *stored);
        else
            globalStore().remove(QString(ConfigKeys::Environment));
        EnvironmentManager::reload();
        EXPECT_EQ(EnvironmentManager::current(), current);
    }
    // A value outside the enum is named like production, in line with the 7 above.
    EXPECT_EQ(EnvironmentManager::displayName(Environment(7)), QStringLiteral("正式环境"));
}

TEST(Environment, SwitchSignsOutClearsStoresAndRestartsButThisProcessStays)
{
    globalStore().remove(QString(ConfigKeys::Environment));
    EnvironmentManager::reload();
    ASSERT_EQ(EnvironmentManager::current(), Environment::Production);

    EnvironmentManager& manager = EnvironmentManager::instance();
    QSignalSpy logout(&manager, &EnvironmentManager::logoutRequested);
    QSignalSpy removal(&manager, &EnvironmentManager::userDataRemovalRequested);
    QSignalSpy restart(&manager, &EnvironmentManager::restartRequested);

    EnvironmentManager::switchEnvironment(Environment::Test);
    EXPECT_EQ(logout.count(), 1);
    EXPECT_EQ(removal.count(), 1);
    // The restart is not asked for within the call; it follows from the event loop, which the wait
    // further down runs.
    EXPECT_EQ(restart.count(), 0);
    EXPECT_EQ(globalStore().getInt(QString(ConfigKeys::Environment)), 1);
    // Until the restart, the tokens of this process only ever reach the server that issued them.
    EXPECT_EQ(EnvironmentManager::current(), Environment::Production);
    EXPECT_TRUE(restart.wait(5000));

    // The target is compared with the running environment, not with the stored 1, so this changes
    // nothing and the store still says Test.
    EnvironmentManager::switchEnvironment(Environment::Production);
    EXPECT_EQ(logout.count(), 1); // Already there.
    EnvironmentManager::switchEnvironment(Environment(5));
    EXPECT_EQ(removal.count(), 1);

    // The stored 1 takes effect only here, which also shows that the two calls above did not
    // overwrite it.
    EnvironmentManager::reload();
    EXPECT_EQ(EnvironmentManager::current(), Environment::Test);
}

TEST(Environment, ARequestAndASwitchLogEachStepInOrder)
{
    globalStore().remove(QString(ConfigKeys::Environment));
    EnvironmentManager::reload();
    QSignalSpy restart(&EnvironmentManager::instance(), &EnvironmentManager::restartRequested);
    const testing_support::LogCapture log;

    // The request logs one line, 3 is refused with one line, Production is already current and
    // logs none, and Gray accounts for the last four.
    EnvironmentManager::requestSwitch(nullptr);
    EnvironmentManager::switchEnvironment(Environment(3));
    EnvironmentManager::switchEnvironment(Environment::Production);
    EnvironmentManager::switchEnvironment(Environment::Gray);

    std::vector<std::string> steps;
    for (const std::string& line : log.lines()) {
        for (const char* tag : {"[EnvironmentManager] ", "[GlobalConfig] "}) {
            // Keeps the text from the tag on, so whatever a line has in front of it does not
            // matter.
            if (const auto at = line.find(tag); at != std::string::npos)
                steps.push_back(line.substr(at));
        }
    }
    const std::vector<std::string> expected = {
        "[EnvironmentManager] requestSwitch: 当前=正式环境",
        "[EnvironmentManager] switchEnvironment: 无效环境值=3",
        "[EnvironmentManager] 环境切换已确认，目标: 灰度环境",
        "[EnvironmentManager] clearUserData: 开始清空用户数据",
        "[EnvironmentManager] clearUserData: 用户数据清空完成",
        "[GlobalConfig] 环境配置已保存: 2",
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(globalStore().getInt(QString(ConfigKeys::Environment)), 2);
    // The delayed restart is awaited here so that it does not reach a spy of a later case.
    EXPECT_TRUE(restart.wait(5000));
    globalStore().remove(QString(ConfigKeys::Environment));
    EnvironmentManager::reload();
}

}
}
