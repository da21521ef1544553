#include "download/InstallInfo.h"

#include "core/Version.h"
#include "core/log/Log.h"
#include "platform/Registry.h"

namespace {

constexpr char kTag[] = "InstallInfo";
constexpr char kProductKey[] = "Software\\Corvane\\Lumiaro";
constexpr char kLastRunVersion[] = "LastRunVersion";
constexpr char kInstallType[] = "InstallType";
constexpr char kPreviousVersion[] = "PreviousVersion";
constexpr char kUpgrade[] = "upgrade";
constexpr char kFresh[] = "fresh";
/// The value is read into a buffer of this many bytes of UTF-16, its terminating NUL included; a
/// longer one counts as absent.
constexpr qsizetype kValueBufferBytes = 512;

QString readProductRegistryString(const char* name)
{
    const QString text =
        QString::fromStdString(platform::registry::read(kProductKey, name).value_or(""));
    if ((text.size() + 1) * qsizetype(sizeof(char16_t)) > kValueBufferBytes)
        return {};
    return text.trimmed();
}

void writeProductRegistryString(const char* name, const QString& text)
{
    if (!platform::registry::write(kProductKey, name, text.toStdString()))
        writeLog(LogWarning, kTag, "RegSetKeyValueW failed, value=%s status=%d", name, -1);
}

}

const InstallInfo& InstallInfo::instance()
{
    static const InstallInfo info = evaluate(QString::fromStdString(appVersionString()));
    return info;
}

InstallInfo InstallInfo::evaluate(const QString& currentVersion)
{
    const QString lastRun = readProductRegistryString(kLastRunVersion);
    const bool firstLaunch = lastRun != currentVersion;
    const bool upgrade =
        firstLaunch ? !lastRun.isEmpty() : readProductRegistryString(kInstallType) == kUpgrade;
    const QString previous = firstLaunch ? lastRun : readProductRegistryString(kPreviousVersion);
    const char* typeName = upgrade ? kUpgrade : kFresh;

    if (firstLaunch) {
        writeProductRegistryString(kInstallType, typeName);
        writeProductRegistryString(kPreviousVersion, previous);
        writeProductRegistryString(kLastRunVersion, currentVersion);
    }
    writeLog(LogInfo, kTag, "InstallInfo: type=%s firstLaunch=%s current=%s previous=%s", typeName,
             firstLaunch ? "true" : "false", qUtf8Printable(currentVersion),
             previous.isEmpty() ? "(none)" : qUtf8Printable(previous));
    return {upgrade ? Type::Upgrade : Type::Fresh, firstLaunch, currentVersion, previous};
}
