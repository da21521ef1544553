#include "game/pbz/PbzModInstaller.h"

#include "core/log/Log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QCursor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <mutex>

namespace lumiaro {
namespace {

constexpr const char* kTargetTag = "PBZGameDataInstallation";
constexpr const char* kInstallTag = "GameSkillsLauncher";
constexpr char kPayloadFolder[] = "game_skills_plugin";
constexpr char kProxyDll[] = "dwmapi.dll";
constexpr char kHostFolder[] = "ue4ss";
constexpr char kModPrefix[] = "ue4ss/Mods/PBZGameDataCollector/";
constexpr char kEnabledMarker[] = "/enabled.txt";

std::mutex g_locatorMutex;
PbzGameLocator g_locator;

bool isLinked(const QFileInfo& info)
{
    return info.isSymLink() || info.isJunction();
}

QString joined(const QString& folder, const QString& relative)
{
    return QDir(folder).filePath(relative);
}

/// Every entry below `folder`, hidden and system ones too.
QStringList walkAll(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

class WaitCursor {
public:
    WaitCursor()
    {
        m_set = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
        if (m_set)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    bool m_set = false;
};

/// Copies `relative` from `from` to `to`: files overwrite, folders merge. Empty on success.
QString copyEntry(const QString& from, const QString& to, const QString& relative)
{
    const QFileInfo source(joined(from, relative));
    const QString destination = joined(to, relative);
    if (source.isDir()) {
        if (!QDir().mkpath(destination))
            return QStringLiteral("无法创建目录 %1").arg(QDir::toNativeSeparators(destination));
        const QStringList children =
            QDir(source.absoluteFilePath())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name);
        for (const QString& child : children) {
            const QString failure = copyEntry(from, to, relative + QLatin1Char('/') + child);
            if (!failure.isEmpty())
                return failure;
        }
        return {};
    }
    QFile::remove(destination);
    QFile file(source.absoluteFilePath());
    if (!file.copy(destination))
        return QStringLiteral("%1 -> %2: %3")
            .arg(QDir::toNativeSeparators(source.absoluteFilePath()),
                 QDir::toNativeSeparators(destination), file.errorString());
    return {};
}

}

void setPbzGameLocator(PbzGameLocator locator)
{
    std::lock_guard lock(g_locatorMutex);
    g_locator = std::move(locator);
}

const QStringList& pbzPluginManifest()
{
    static const QStringList manifest = {
        QStringLiteral("dwmapi.dll"),
        QStringLiteral("ue4ss/UE4SS.dll"),
        QStringLiteral("ue4ss/UE4SS-settings.ini"),
        QStringLiteral("ue4ss/Mods/PBZGameDataCollector/enabled.txt"),
        QStringLiteral("ue4ss/Mods/PBZGameDataCollector/Scripts/main.lua"),
        QStringLiteral("ue4ss/Mods/PBZGameDataCollector/Scripts/pbz_game_data_config.lua"),
        QStringLiteral("ue4ss/Mods/PBZGameDataCollector/Scripts/pbz_game_data_collector.lua"),
        QStringLiteral("ue4ss/Mods/PBZGameDataCollector/Scripts/pbz_game_data_json.lua"),
        QStringLiteral("ue4ss/Mods/PBZGameDataCollector/Scripts/pbz_game_data_transport.lua"),
        QStringLiteral("ue4ss/Mods/PBZGameDataCollector/Scripts/pbz_stat_relay.dll"),
        QStringLiteral("ue4ss/Mods/shared/UEHelpers/UEHelpers.lua"),
    };
    return manifest;
}

const QStringList& pbzModOnlyFiles()
{
    static const QStringList files = [] {
        QStringList own;
        for (const QString& entry : pbzPluginManifest()) {
            if (entry.startsWith(QLatin1String(kModPrefix)))
                own << entry;
        }
        return own;
    }();
    return files;
}

QString pbzPayloadDir()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kPayloadFolder));
}

PbzInstallTarget resolvePbzInstallTarget()
{
    std::optional<PbzGameLocation> found;
    {
        std::lock_guard lock(g_locatorMutex);
        if (g_locator)
            found = g_locator();
    }
    if (!found) {
        writeLog(LogWarning, kTargetTag, "未找到 PBZ 安装目录");
        return {};
    }
    PbzInstallTarget target;
    target.gameRoot = QDir::toNativeSeparators(found->installDir);
    if (!found->gameExePath.isEmpty()) {
        target.pluginDir = QDir::toNativeSeparators(QFileInfo(found->gameExePath).absolutePath());
    } else {
        target.pluginDir = target.gameRoot;
        writeLog(LogWarning, kTargetTag, "未取得游戏 exe 路径，安装目标退回游戏根目录: %s",
                 qUtf8Printable(target.gameRoot));
    }
    return target;
}

bool isPbzPluginCurrent(const QString& folder)
{
    const QString target = folder.isEmpty() ? resolvePbzInstallTarget().pluginDir : folder;
    if (target.trimmed().isEmpty())
        return false;
    return differingPluginFiles(target, pbzPayloadDir()).isEmpty();
}

QStringList missingPayloadFiles(const QString& payloadDir)
{
    if (payloadDir.trimmed().isEmpty() || !QFileInfo(payloadDir).isDir())
        return pbzPluginManifest();
    QStringList missing;
    for (const QString& entry : pbzPluginManifest()) {
        const QFileInfo info(joined(payloadDir, entry));
        const bool mayBeEmpty = entry.endsWith(QLatin1String(kEnabledMarker));
        if (!info.isFile() || !info.isReadable() || (!mayBeEmpty && info.size() <= 0))
            missing << entry;
    }
    return missing;
}

bool isLinkFreePath(const QString& folder, const QString& relativePath)
{
    const QFileInfo root(QFileInfo(folder).absoluteFilePath());
    if (!root.isDir() || isLinked(root))
        return false;
    QString path = root.absoluteFilePath();
    for (const QString& part : relativePath.split(QLatin1Char('/'))) {
        path += QLatin1Char('/') + part;
        if (isLinked(QFileInfo(path)))
            return false;
    }
    return true;
}

QByteArray fileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return {};
    return hash.result();
}

bool sameInstalledEntry(const QString& payloadDir, const QString& targetDir,
                        const QString& relativePath)
{
    if (!isLinkFreePath(payloadDir, relativePath) || !isLinkFreePath(targetDir, relativePath))
        return false;
    const QFileInfo payload(joined(payloadDir, relativePath));
    const QFileInfo target(joined(targetDir, relativePath));
    if (payload.isDir())
        return payload.isReadable() && target.isDir() && target.isReadable();
    if (!payload.isFile() || !target.isFile() || !payload.isReadable() || !target.isReadable()
        || payload.size() != target.size())
        return false;
    const QByteArray digest = fileSha256(payload.absoluteFilePath());
    return !digest.isEmpty() && digest == fileSha256(target.absoluteFilePath());
}

QStringList differingPluginFiles(const QString& targetDir, const QString& payloadDir)
{
    if (QStringList missing = missingPayloadFiles(payloadDir); !missing.isEmpty())
        return missing;
    if (targetDir.trimmed().isEmpty())
        return pbzPluginManifest();
    QStringList differing;
    for (const char* top : {kProxyDll, kHostFolder}) {
        if (!sameInstalledEntry(payloadDir, targetDir, QLatin1String(top)))
            differing << QLatin1String(top);
    }
    if (isLinkFreePath(payloadDir, QLatin1String(kHostFolder))) {
        const QDir payload(QFileInfo(payloadDir).absoluteFilePath());
        for (const QString& path : walkAll(payload.filePath(QLatin1String(kHostFolder)))) {
            const QString relative = payload.relativeFilePath(path);
            if (!sameInstalledEntry(payloadDir, targetDir, relative))
                differing << relative;
        }
    }
    differing.sort(Qt::CaseSensitive);
    return differing;
}

bool removePbzModFiles(const QString& targetDir, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    error->clear();
    if (targetDir.trimmed().isEmpty() || !QFileInfo(targetDir).isDir()) {
        *error = QStringLiteral("未找到游戏安装目录");
        return false;
    }
    for (const QString& entry : pbzModOnlyFiles()) {
        const QFileInfo info(joined(targetDir, entry));
        if (!isLinkFreePath(targetDir, entry) || (info.exists() && !info.isFile())) {
            *error = QStringLiteral("插件文件位置异常，未执行卸载，请联系客服处理");
            return false;
        }
    }
    for (const QString& entry : pbzModOnlyFiles()) {
        const QString path = joined(targetDir, entry);
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            *error = QStringLiteral("卸载失败，游戏可能正在运行，请退出游戏后重试");
            return false;
        }
    }
    QDir target(targetDir);
    target.rmdir(QStringLiteral("ue4ss/Mods/PBZGameDataCollector/Scripts"));
    target.rmdir(QStringLiteral("ue4ss/Mods/PBZGameDataCollector"));
    return true;
}

namespace GameSkillsLauncher {

bool reportFailure(QString* error, const QString& message, const QString& detail)
{
    if (error)
        *error = message;
    writeLog(LogWarning, kInstallTag, "插件操作失败: %s（详情: %s）", qUtf8Printable(message),
             qUtf8Printable(detail));
    return false;
}

bool checkTargetDir(const QString& targetDir, QString* error)
{
    if (targetDir.trimmed().isEmpty() || !QFileInfo(targetDir).isDir())
        return reportFailure(error, QStringLiteral("未找到游戏安装目录"),
                             QStringLiteral("目标目录为空或不存在: %1").arg(targetDir));
    return true;
}

bool hasLinkedPaths(const QString& folder)
{
    const QFileInfo root(QFileInfo(folder).absoluteFilePath());
    if (isLinked(root) || isLinked(QFileInfo(joined(folder, QLatin1String(kProxyDll))))
        || isLinked(QFileInfo(joined(folder, QLatin1String(kHostFolder)))))
        return true;
    for (const QString& path : walkAll(joined(folder, QLatin1String(kHostFolder)))) {
        if (isLinked(QFileInfo(path)))
            return true;
    }
    return false;
}

bool installPlugin(const QString& targetDir, QString* error)
{
    if (!checkTargetDir(targetDir, error))
        return false;
    const QString payload = pbzPayloadDir();
    if (const QStringList missing = missingPayloadFiles(payload); !missing.isEmpty())
        return reportFailure(error, QStringLiteral("插件资源不完整，请更新客户端后重试"),
                             QStringLiteral("随包文件缺失: %1").arg(missing.join(", ")));
    if (hasLinkedPaths(payload) || hasLinkedPaths(targetDir))
        return reportFailure(error, QStringLiteral("游戏目录无法写入，请检查游戏安装位置后重试"),
                             QStringLiteral("路径包含链接目录或链接文件: payload=%1 target=%2")
                                 .arg(payload, targetDir));
    writeLog(LogInfo, kInstallTag, "开始安装技能插件: payload=\"%s\" target=\"%s\"",
             qUtf8Printable(payload), qUtf8Printable(targetDir));
    QString copyError;
    {
        WaitCursor cursor;
        const QString from = QFileInfo(payload).absoluteFilePath();
        const QString to = QFileInfo(targetDir).absoluteFilePath();
        for (const char* top : {kProxyDll, kHostFolder}) {
            copyError = copyEntry(from, to, QLatin1String(top));
            if (!copyError.isEmpty())
                break;
        }
    }
    if (!copyError.isEmpty())
        return reportFailure(error, QStringLiteral("安装失败，游戏可能正在运行，请退出游戏后重试"),
                             QStringLiteral("复制失败: %1").arg(copyError));
    if (const QStringList differing = differingPluginFiles(targetDir, payload);
        !differing.isEmpty())
        return reportFailure(error, QStringLiteral("安装未完成，请退出游戏后重试"),
                             QStringLiteral("复制后文件仍不一致: %1").arg(differing.join(", ")));
    writeLog(LogInfo, kInstallTag, "技能插件安装完成: target=\"%s\"", qUtf8Printable(targetDir));
    return true;
}

bool uninstallMod(const QString& targetDir, QString* error)
{
    if (!checkTargetDir(targetDir, error))
        return false;
    writeLog(LogInfo, kInstallTag, "开始卸载 PBZ 采集 mod，保留 UE4SS: target=\"%s\"",
             qUtf8Printable(targetDir));
    QString failure;
    bool removed = false;
    {
        WaitCursor cursor;
        removed = removePbzModFiles(targetDir, &failure);
    }
    if (removed) {
        writeLog(LogInfo, kInstallTag, "PBZ 采集 mod 卸载完成: target=\"%s\"",
                 qUtf8Printable(targetDir));
        return true;
    }
    if (error)
        *error = failure;
    writeLog(LogWarning, kInstallTag, "插件操作失败: %s（详情: %s）", qUtf8Printable(failure),
             qUtf8Printable(QStringLiteral("mod 专属卸载失败: %1").arg(failure)));
    return false;
}

}

}
