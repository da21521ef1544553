#include "core/environment/EnvironmentManager.h"

#include "core/config/ConfigKeys.h"
#include "core/config/QvstConfig.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "sdk/services/ServiceSettings.h"

#include <QTimer>

#include <atomic>

namespace lumiaro {
namespace {

constexpr char kTag[] = "EnvironmentManager";
constexpr int kUnread = -1;

std::atomic<int> g_current = kUnread;

EnvironmentManager::Environment fromStored(int value)
{
    switch (value) {
    case int(EnvironmentManager::Environment::Test):
        return EnvironmentManager::Environment::Test;
    case int(EnvironmentManager::Environment::Gray):
        return EnvironmentManager::Environment::Gray;
    default:
        return EnvironmentManager::Environment::Production;
    }
}

EnvironmentManager::Environment readStored()
{
    QvstStore& store = QvstConfig::instance().globalStore();
    if (!store.isAvailable())
        return EnvironmentManager::Environment::Production;
    return fromStored(store.getInt(QString(ConfigKeys::Environment), 0));
}

const char* settingsGroup(EnvironmentManager::Environment environment)
{
    switch (environment) {
    case EnvironmentManager::Environment::Test:
        return "test";
    case EnvironmentManager::Environment::Gray:
        return "gray";
    case EnvironmentManager::Environment::Production:
        break;
    }
    return "production";
}

}

EnvironmentManager& EnvironmentManager::instance()
{
    static EnvironmentManager* const manager = new EnvironmentManager;
    return *manager;
}

EnvironmentManager::Environment EnvironmentManager::current()
{
    int value = g_current.load();
    if (value == kUnread) {
        int expected = kUnread;
        g_current.compare_exchange_strong(expected, int(readStored()));
        value = g_current.load();
    }
    return fromStored(value);
}

void EnvironmentManager::reload()
{
    g_current = kUnread;
}

std::string EnvironmentManager::serviceSetting(std::string_view name)
{
    return ServiceSettings::current()->text(std::string("environments/") + settingsGroup(current())
                                            + "/" + std::string(name));
}

QString EnvironmentManager::displayName(Environment environment)
{
    switch (environment) {
    case Environment::Test:
        return QStringLiteral("测试环境");
    case Environment::Gray:
        return QStringLiteral("灰度环境");
    case Environment::Production:
        break;
    }
    return QStringLiteral("正式环境");
}

void EnvironmentManager::requestSwitch(QWidget* anchor)
{
    writeLog(LogInfo, kTag, "requestSwitch: 当前=%s", qUtf8Printable(displayName(current())));
    emit instance().switchRequested(anchor);
}

void EnvironmentManager::switchEnvironment(Environment target)
{
    const int value = int(target);
    if (value < 0 || value > 2) {
        writeLog(LogWarning, kTag, "switchEnvironment: 无效环境值=%d", value);
        return;
    }
    if (target == current())
        return;
    writeLog(LogInfo, kTag, "环境切换已确认，目标: %s", qUtf8Printable(displayName(target)));
    emit instance().logoutRequested();
    clearUserData();
    QvstConfig::instance().globalStore().setInt(QString(ConfigKeys::Environment), value);
    writeLog(LogInfo, "GlobalConfig", "环境配置已保存: %d", value);
    // This process stays in its environment until it ends: `current()` keeps its first answer.
    QTimer::singleShot(kRestartDelay, &instance(), [] { emit instance().restartRequested(); });
}

void EnvironmentManager::clearUserData()
{
    writeLog(LogInfo, kTag, "clearUserData: 开始清空用户数据");
    UserConfig::removeAllCurrentAgentId();
    emit instance().userDataRemovalRequested();
    writeLog(LogInfo, kTag, "clearUserData: 用户数据清空完成");
}

}
