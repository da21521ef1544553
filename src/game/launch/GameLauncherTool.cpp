/*
 * Starts a game through its login launcher. launch() stops early when the game already runs;
 * otherwise it starts the companions, finds the launcher from the registry settings and runs it,
 * and when that fails asks the user for a file. These steps read m_config, so setGameConfig() has
 * to come before launch(). Outcomes travel back as LaunchResult values, and launch() emits signals
 * as well. resolveLauncherPath() and the lookups under it take what they need as arguments and
 * read no configuration.
 */
#include "game/launch/GameLauncherTool.h"

#include "core/log/Log.h"
#include "game/detect/ProcessSnapshot.h"
#include "game/detect/RegistryKeys.h"
#include "platform/EnvironmentText.h"
#include "platform/Processes.h"
#include "platform/Shortcuts.h"
#include "platform/WindowsPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace lumiaro::game {
namespace {

constexpr const char* kLogTag = "GameLauncher";
/// The room a path has once its variables are expanded, the character that ends it included.
constexpr qsizetype kMostExpandedLength = 260;
// Tried in this order below the registry's base folder when the configuration gives no relative
// path; the first name that exists wins.
const QStringList kLoginLauncherNames = {
    QStringLiteral("VantelGameProxy.exe"),
    QStringLiteral("LoginLauncher.exe"),
    QStringLiteral("GameLauncher.exe"),
};

using registry_keys::Root;
using registry_keys::View;

struct RootPrefix {
    QLatin1StringView prefix;
    Root root;
};
// The prefixes end in the backslash, so cutting one off leaves the bare subkey. A root not listed
// here is refused by readRegistryString().
constexpr RootPrefix kRoots[] = {
    {QLatin1StringView("HKEY_CURRENT_USER\\"), Root::CurrentUser},
    {QLatin1StringView("HKEY_LOCAL_MACHINE\\"), Root::LocalMachine},
    {QLatin1StringView("HKCU\\"), Root::CurrentUser},
    {QLatin1StringView("HKLM\\"), Root::LocalMachine},
};

/// A Windows path as a file of this system.
QString local(const QString& windowsPath)
{
    return QString::fromStdString(
        platform::windows_paths::toLocal(windowsPath.toStdString()).string());
}

QString backslashed(QString path)
{
    return path.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

bool isRegularFile(const QString& windowsPath)
{
    const QFileInfo info(local(windowsPath));
    return info.exists() && info.isFile();
}

QString messageWith(const char* pattern, const QString& gameName)
{
    return QString::fromUtf8(pattern).arg(gameName);
}

// True means that the process was created, not that it went on to work. The empty working
// directory lets it inherit the one of this program. Arguments go over as a list, so one with
// spaces needs no quoting by the caller.
bool startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(local(program), arguments, QString());
}

}

GameLauncherTool::GameLauncherTool(QObject* parent)
    : QObject(parent)
{
    // Registered by name so that a result can be carried as a signal argument over a queued
    // connection.
    qRegisterMetaType<LaunchResult>("GameLauncherTool::LaunchResult");
    writeLog(LogInfo, kLogTag, "GameLauncherTool 初始化");
}

GameLauncherTool::~GameLauncherTool()
{
    writeLog(LogInfo, kLogTag, "GameLauncherTool 销毁");
}

void GameLauncherTool::setGameConfig(const GameLaunchConfig& config)
{
    m_config = config;
    // Messages and signals show gameName, so a configuration without one falls back to its id.
    if (m_config.gameName.isEmpty())
        m_config.gameName = m_config.gameId;
    writeLog(LogInfo, kLogTag, "设置游戏配置: %s (进程: %s)", qUtf8Printable(m_config.gameName),
             qUtf8Printable(m_config.processName));
}

// A game found running counts as success, but is told by gameAlreadyRunning and not by
// gameLaunchFinished, and no companion is started for it. The other ways through end in
// gameLaunchFinished, whether they worked or not. Without a process name the check is skipped and
// the launch goes ahead. The call blocks while the user's dialogs are open.
GameLauncherTool::LaunchResult GameLauncherTool::launch()
{
    writeLog(LogInfo, kLogTag, "开始执行游戏启动流程");
    emit gameLaunchStarted(m_config.gameName);
    if (!m_config.processName.isEmpty() && isProcessRunning(m_config.processName)) {
        writeLog(LogInfo, kLogTag, "检测到游戏进程正在运行: %s",
                 qUtf8Printable(m_config.processName));
        writeLog(LogInfo, kLogTag, "检测到游戏已在运行");
        emit gameAlreadyRunning(
            messageWith("%1 正在运行，请在系统托盘或任务栏查找", m_config.gameName));
        return {true, messageWith("%1 正在运行", m_config.gameName), {}, {}};
    }
    LaunchResult result = startGame();
    if (!result.success) {
        writeLog(LogError, kLogTag, "自动检测失败: %s", qUtf8Printable(result.message));
        const LaunchResult picked = launchByUserChoice();
        if (picked.success) {
            result = picked;
            writeLog(LogInfo, kLogTag, "用户手动选择路径: %s", qUtf8Printable(picked.launcherPath));
        } else {
            // When the pick fails as well, the message of the automatic attempt stays in the
            // result and just the method text is replaced.
            result.method = QStringLiteral("用户取消了选择");
        }
    }
    emit gameLaunchFinished(result);
    return result;
}

GameLauncherTool::LaunchResult GameLauncherTool::startGame()
{
    writeLog(LogInfo, kLogTag, "开始启动游戏");
    LaunchResult result = launchViaRegistry();
    if (result.success)
        writeLog(LogInfo, kLogTag, "启动成功: %s", qUtf8Printable(result.message));
    else
        writeLog(LogWarning, kLogTag, "启动失败: %s", qUtf8Printable(result.message));
    return result;
}

// Best effort: a companion that fails to start is logged and the loop goes on, and the caller
// learns nothing of it. One without a process name cannot be recognised as running, so it is
// started at each launch. Each check reads the processes anew, which lets it see a companion
// started earlier in the same loop.
void GameLauncherTool::startCompanions() const
{
    for (const CompanionLauncher& companion : m_config.companions) {
        if (!companion.processName.isEmpty() && isProcessRunning(companion.processName)) {
            writeLog(LogInfo, kLogTag, "关联启动器已在运行，跳过: %s(%s)",
                     qUtf8Printable(companion.name), qUtf8Printable(companion.processName));
            continue;
        }
        if (startDetached(companion.path, companion.arguments)) {
            writeLog(LogInfo, kLogTag, "关联启动器已拉起: %s -> %s", qUtf8Printable(companion.name),
                     qUtf8Printable(companion.path));
        } else {
            writeLog(LogWarning, kLogTag, "关联启动器拉起失败（不影响主流程）: %s -> %s",
                     qUtf8Printable(companion.name), qUtf8Printable(companion.path));
        }
    }
}

GameLauncherTool::LaunchResult GameLauncherTool::launchViaRegistry()
{
    writeLog(LogInfo, kLogTag, "开始通过注册表启动游戏: %s", qUtf8Printable(m_config.gameName));
    // Comes before the launcher is looked up, so the companions start even when no launcher is
    // found afterwards.
    startCompanions();
    // Shared by the failures below, a launcher that would not start included. Its path is empty,
    // and launch() answers any of them by asking the user.
    const LaunchResult notFound{
        false, QStringLiteral("未找到游戏登录器"), {}, QStringLiteral("登录器启动失败")};
    if (m_config.registryPath.isEmpty()) {
        writeLog(LogWarning, kLogTag, "未配置游戏登录器注册表路径");
        return notFound;
    }
    writeLog(LogInfo, kLogTag, "尝试通过游戏登录器启动");
    const QString launcher = findLoginLauncher();
    if (launcher.isEmpty()) {
        writeLog(LogWarning, kLogTag, "未找到游戏登录器");
        return notFound;
    }
    writeLog(LogInfo, kLogTag, "通过游戏登录器启动: %s", qUtf8Printable(launcher));
    const bool withArguments = !m_config.arguments.isEmpty();
    if (withArguments)
        writeLog(LogInfo, kLogTag, "启动参数: %s", qUtf8Printable(m_config.arguments.join(' ')));
    if (!startDetached(launcher, m_config.arguments)) {
        writeLog(LogError, kLogTag, "游戏登录器启动失败: %s", qUtf8Printable(launcher));
        return notFound;
    }
    // Success from here on means that the launcher was started; the game itself begins later,
    // after the login.
    const QString message = messageWith("%1 正在启动", m_config.gameName);
    if (withArguments) {
        writeLog(LogInfo, kLogTag, "游戏登录器启动成功（带参数），请完成登录");
        return {true, message, launcher, QStringLiteral("通过游戏登录器启动（带参数）")};
    }
    writeLog(LogInfo, kLogTag, "游戏登录器启动成功，请完成登录");
    return {true, message, launcher, QStringLiteral("通过游戏登录器启动")};
}

// Looks twice. With a relative path it first goes through resolveLauncherPath(), which copes with
// quoted values and values that name a file. If that finds nothing, the registry value is taken as
// written as the base folder, and either the relative path or the known launcher names are
// appended. For example, "D:\Foo" and "bin/Run.exe" give "D:\Foo\bin\Run.exe". Empty means not
// found.
QString GameLauncherTool::findLoginLauncher() const
{
    writeLog(LogInfo, kLogTag, "开始查找游戏登录器路径");
    if (m_config.registryPath.isEmpty() || m_config.registryValue.isEmpty()) {
        writeLog(LogWarning, kLogTag, "登录器注册表路径或值名为空");
        return {};
    }
    if (!m_config.relativePath.isEmpty()) {
        // The empty process name and fallback list leave the registry probe as the one source that
        // can answer.
        const QString resolved = resolveLauncherPath(m_config.registryPath, m_config.registryValue,
                                                     m_config.relativePath, {}, {});
        if (!resolved.isEmpty()) {
            writeLog(LogInfo, kLogTag, "找到游戏登录器（复用探测解析）: %s",
                     qUtf8Printable(resolved));
            return resolved;
        }
    }
    const QString base = readRegistryString(m_config.registryPath, m_config.registryValue);
    if (base.isEmpty()) {
        writeLog(LogWarning, kLogTag, "未找到登录器基础路径，注册表: %s/%s",
                 qUtf8Printable(m_config.registryPath), qUtf8Printable(m_config.registryValue));
        return {};
    }
    writeLog(LogInfo, kLogTag, "登录器基础路径: %s", qUtf8Printable(base));
    QString candidate;
    if (!m_config.relativePath.isEmpty()) {
        candidate = base + QLatin1Char('\\') + backslashed(m_config.relativePath);
    } else {
        for (const QString& name : kLoginLauncherNames) {
            const QString path = base + QLatin1Char('\\') + name;
            if (QFileInfo::exists(local(path))) {
                candidate = path;
                break;
            }
        }
    }
    if (!candidate.isEmpty() && QFileInfo::exists(local(candidate))) {
        writeLog(LogInfo, kLogTag, "找到游戏登录器: %s", qUtf8Printable(candidate));
        return QFileInfo(local(candidate)).absoluteFilePath();
    }
    writeLog(LogWarning, kLogTag, "未找到游戏登录器: %s", qUtf8Printable(candidate));
    return {};
}

// Tries three sources and returns the first hit: a running process, the registry, then the
// fallback folders. The process comes first because its path is that of a file in use; it is
// returned as it is, without the relative part. The registry needs path, value name and relative
// part together. Empty when all three miss.
QString GameLauncherTool::resolveLauncherPath(const QString& registryPath,
                                              const QString& registryValue,
                                              const QString& relativePath,
                                              const QString& processName,
                                              const QStringList& fallbackPaths)
{
    const QString relativePart = backslashed(relativePath);
    if (!processName.isEmpty()) {
        const QString running = runningProcessImagePath(processName);
        if (!running.isEmpty()) {
            writeLog(LogInfo, kLogTag, "启动器探测命中（运行中进程 %s）: %s",
                     qUtf8Printable(processName), qUtf8Printable(running));
            return running;
        }
    }
    if (!registryPath.isEmpty() && !registryValue.isEmpty() && !relativePart.isEmpty()) {
        const QString found = probeRegistryLauncher(registryPath, registryValue, relativePart);
        if (!found.isEmpty())
            return found;
    }
    const QString fallback = probeFallbackPaths(fallbackPaths, relativePart);
    if (!fallback.isEmpty())
        return fallback;
    writeLog(LogInfo, kLogTag, "启动器探测未命中: registry=%s process=%s relative=%s",
             qUtf8Printable(registryPath), qUtf8Printable(processName),
             qUtf8Printable(relativePart));
    return {};
}

// The registry value may name an install folder or a file inside it. For "D:\Foo\Play.exe" with
// the relative part "Run.exe", the candidates are "D:\Foo\Play.exe\Run.exe", then
// "D:\Foo\Run.exe", then "D:\Foo\Play.exe" itself. The last two are added when the value names an
// existing file, so a plain folder yields one candidate.
QString GameLauncherTool::probeRegistryLauncher(const QString& registryPath,
                                                const QString& registryValue,
                                                const QString& relativePart)
{
    const QString value = readRegistryString(registryPath, registryValue);
    if (value.isEmpty()) {
        writeLog(LogInfo, kLogTag, "启动器注册表无值（继续其它探测源）: %s\\%s",
                 qUtf8Printable(registryPath), qUtf8Printable(registryValue));
        return {};
    }
    QString path = extractExePath(value);
    if (path.isEmpty()) {
        writeLog(LogWarning, kLogTag, "启动器注册表值解析为空: %s", qUtf8Printable(value));
        return {};
    }
    // Trailing separators go first, so that the joins below put exactly one between folder and
    // relative part.
    while (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')))
        path.chop(1);

    QStringList candidates{path + QLatin1Char('\\') + relativePart};
    const QFileInfo named(local(path));
    if (named.exists() && !named.isDir()) {
        const QString folder = path.left(
            std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))));
        candidates << folder + QLatin1Char('\\') + relativePart << path;
    }
    for (const QString& candidate : candidates) {
        if (isRegularFile(candidate)) {
            const QString found = QFileInfo(local(candidate)).absoluteFilePath();
            writeLog(LogInfo, kLogTag, "启动器探测命中（注册表）: %s", qUtf8Printable(found));
            return found;
        }
    }
    return {};
}

QString GameLauncherTool::probeFallbackPaths(const QStringList& fallbackPaths,
                                             const QString& relativePart)
{
    for (const QString& folder : fallbackPaths) {
        // An empty folder would leave a candidate that starts with a backslash, which points at
        // the root of a drive and not at a configured place.
        if (folder.isEmpty())
            continue;
        const QString candidate = folder + QLatin1Char('\\') + relativePart;
        if (isRegularFile(candidate)) {
            const QString found = QFileInfo(local(candidate)).absoluteFilePath();
            writeLog(LogInfo, kLogTag, "启动器探测命中（兜底路径）: %s", qUtf8Printable(found));
            return found;
        }
    }
    return {};
}

// Cuts a registry command down to its program. A quoted text gives what lies between the first two
// quotes, or everything after the first if none closes it. An unquoted one ends after its first
// ".exe": in "D:\a.exe,0" that is found at 4, so the left 8 characters, "D:\a.exe", remain. A text
// without ".exe" comes back whole, which lets an install folder through.
QString GameLauncherTool::extractExePath(const QString& value)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        return {};
    if (text.startsWith(QLatin1Char('"'))) {
        const qsizetype close = text.indexOf(QLatin1Char('"'), 1);
        return (close < 0 ? text.mid(1) : text.mid(1, close - 1)).trimmed();
    }
    const qsizetype exe = text.indexOf(QLatin1String(".exe"), 0, Qt::CaseInsensitive);
    return exe < 0 ? text : text.left(exe + 4).trimmed();
}

// Empty stands alike for an unsupported root, an absent key and an absent value; just the log
// tells the first two apart. "HKLM\Software\Foo" matches the five characters "HKLM\" in any case
// and leaves the subkey "Software\Foo".
QString GameLauncherTool::readRegistryString(const QString& keyPath, const QString& valueName)
{
    const RootPrefix* root = nullptr;
    for (const RootPrefix& each : kRoots) {
        if (keyPath.startsWith(each.prefix, Qt::CaseInsensitive)) {
            root = &each;
            break;
        }
    }
    if (!root) {
        writeLog(LogError, kLogTag, "不支持的注册表根键: %s", qUtf8Printable(keyPath));
        return {};
    }
    const QString subKey = keyPath.mid(root->prefix.size());
    // The 32-bit view is read only where the 64-bit one has no such key, not where it lacks the
    // value.
    View view = View::Bits64;
    if (!registry_keys::exists(root->root, subKey, view)) {
        view = View::Bits32;
        if (!registry_keys::exists(root->root, subKey, view)) {
            writeLog(LogWarning, kLogTag,
                     "无法打开注册表键（64/32 位视图均未命中）: %s, 错误码: %ld",
                     qUtf8Printable(keyPath), 2L);
            return {};
        }
    }
    QString value = registry_keys::read(root->root, subKey, view, valueName);
    // An expandable registry text names variables as "%NAME%"; an expansion too long for a path
    // keeps the text as written.
    if (value.contains(QLatin1Char('%'))) {
        const QString expanded =
            QString::fromStdString(platform::expandEnvironmentVariables(value.toStdString()));
        // An expansion of 258 characters is taken; with 259 the sum is 260, which is not below the
        // limit, and the text keeps its variables.
        if (expanded.size() + 1 < kMostExpandedLength)
            value = expanded;
    }
    return value;
}

bool GameLauncherTool::isProcessRunning(const QString& executableName)
{
    // A fresh snapshot for each call, read from the system, so the answer is current. A scan over
    // many games passes its own snapshot to the overload instead.
    ProcessSnapshot snapshot = ProcessSnapshot::ofSystem();
    return isProcessRunning(executableName, snapshot);
}

// Compares the whole image name, ignoring case but adding no ".exe", so the caller has to give the
// name with its suffix.
bool GameLauncherTool::isProcessRunning(const QString& executableName, ProcessSnapshot& snapshot)
{
    if (executableName.isEmpty())
        return false;
    const ProcessSnapshot::Reading& processes = snapshot.processes();
    // A list that could not be read counts as "not running", so launch() then goes on to start the
    // game.
    if (!processes) {
        writeLog(LogError, kLogTag, "创建进程快照失败");
        return false;
    }
    for (const auto& process : *processes) {
        if (QString::fromStdString(process.imageName).compare(executableName, Qt::CaseInsensitive)
            == 0)
            return true;
    }
    return false;
}

// The first process of that name decides: if its path cannot be had or the file is gone, the
// answer is empty, and further processes of the same name are not tried.
QString GameLauncherTool::runningProcessImagePath(const QString& executableName)
{
    if (executableName.isEmpty())
        return {};
    const auto processes = platform::processes::list();
    if (!processes)
        return {};
    for (const auto& process : *processes) {
        if (QString::fromStdString(process.imageName).compare(executableName, Qt::CaseInsensitive)
            != 0)
            continue;
        const QString path =
            QString::fromStdString(platform::processes::imagePath(process.id).string());
        return !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
    }
    return {};
}

QString GameLauncherTool::resolveShortcut(const QString& shortcut)
{
    return QString::fromStdString(platform::shortcuts::target(shortcut.toStdString()).string());
}

// Looks directly in the folder first, then walks the tree below it. An empty name finds nothing,
// which sends launchByUserChoice() on to its next dialog. The walk blocks the caller until it hits
// or has seen the whole tree.
QString GameLauncherTool::findExecutableInDir(const QString& folder, const QString& executableName)
{
    if (executableName.isEmpty())
        return {};
    if (!QFileInfo(folder).isDir()) {
        writeLog(LogWarning, kLogTag, "目录不存在: %s", qUtf8Printable(folder));
        return {};
    }
    writeLog(LogInfo, kLogTag, "  搜索可执行文件: %s", qUtf8Printable(executableName));
    const QFileInfo direct(QDir(folder).filePath(executableName));
    if (direct.isFile() && direct.isExecutable()) {
        writeLog(LogInfo, kLogTag, "    在当前目录找到: %s", qUtf8Printable(direct.filePath()));
        return direct.filePath();
    }
    // The walk ignores the case of the name, so it can also find a file in the top folder whose
    // spelling the direct look missed. Links are left out and linked folders are not entered. With
    // several copies, the one met first is returned.
    QDirIterator walk(folder, {executableName}, QDir::Files | QDir::NoSymLinks,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo found(walk.next());
        if (found.isExecutable()) {
            writeLog(LogInfo, kLogTag, "    在子目录找到: %s", qUtf8Printable(found.filePath()));
            return found.filePath();
        }
    }
    writeLog(LogInfo, kLogTag, "  未找到可执行文件");
    return {};
}

// Up to three dialogs: a file; if that was a shortcut without a usable target, the install folder;
// and if the search in it finds nothing, a file again. Cancelling any of them ends with an empty
// path and a "cancelled" result. Unless pickers are set, these are Qt widgets and need the GUI
// thread.
GameLauncherTool::LaunchResult GameLauncherTool::launchByUserChoice()
{
    writeLog(LogInfo, kLogTag, "开始用户手动选择流程");
    const QString executable = m_config.launcherProcessName.isEmpty()
                                   ? m_config.processName
                                   : m_config.launcherProcessName;
    QString filter = QStringLiteral("所有文件 (*.*);;可执行文件和快捷方式 (*.exe *.lnk);;"
                                    "快捷方式 (*.lnk);;可执行文件 (*.exe)");
    if (!executable.isEmpty())
        filter += QStringLiteral(";;%1 (%2)").arg(executable, executable);

    const auto pickFile =
        m_pickers.file ? m_pickers.file
                       : [](const QString& caption, const QString& folder, const QString& filters) {
                             return QFileDialog::getOpenFileName(nullptr, caption, folder, filters);
                         };
    const auto pickFolder =
        m_pickers.folder ? m_pickers.folder : [](const QString& caption, const QString& folder) {
            return QFileDialog::getExistingDirectory(nullptr, caption, folder,
                                                     QFileDialog::ShowDirsOnly
                                                         | QFileDialog::DontResolveSymlinks);
        };

    const QString chosen = pickFile(
        messageWith("请选择「%1」的登录器（可选择桌面快捷方式或.exe文件）", m_config.gameName),
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), filter);
    QString path;
    if (!chosen.isEmpty()) {
        const QString suffix = QFileInfo(chosen).suffix();
        // Both kinds of shortcut have to be followed to their target: ".lnk" files of Windows and
        // ".desktop" entries of Linux desktops. The suffix comes without its dot.
        if (suffix.compare(QLatin1String("lnk"), Qt::CaseInsensitive) == 0
            || suffix.compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0) {
            writeLog(LogInfo, kLogTag, "用户选择了快捷方式: %s", qUtf8Printable(chosen));
            path = resolveShortcut(chosen);
            if (!path.isEmpty())
                writeLog(LogInfo, kLogTag, "快捷方式解析为: %s", qUtf8Printable(path));
            else
                writeLog(LogWarning, kLogTag, "快捷方式目标路径解析失败: %s",
                         qUtf8Printable(chosen));
        } else {
            path = chosen;
        }
        // Reached with an empty path just when a shortcut did not resolve, as a file chosen
        // directly is not empty here.
        if (path.isEmpty()) {
            writeLog(LogInfo, kLogTag, "第一步未获取到有效路径，提示用户选择安装目录");
            const QString folder =
                pickFolder(messageWith("快捷方式无效，请选择「%1」的安装目录", m_config.gameName),
                           QDir::homePath());
            if (!folder.isEmpty()) {
                writeLog(LogInfo, kLogTag, "用户选择安装目录: %s", qUtf8Printable(folder));
                path = findExecutableInDir(folder, executable);
                if (path.isEmpty()) {
                    writeLog(LogInfo, kLogTag, "目录内未找到启动入口，提示用户手动选择exe");
                    path = pickFile(messageWith("请选择「%1」的登录器(.exe)", m_config.gameName),
                                    folder, QStringLiteral("可执行文件 (*.exe);;所有文件 (*.*)"));
                }
            }
        }
    }
    if (path.isEmpty()) {
        writeLog(LogWarning, kLogTag, "用户取消了手动选择");
        return {false, QStringLiteral("用户取消了选择"), {}, QStringLiteral("手动选择取消")};
    }
    const QFileInfo info(path);
    // Checked for paths from every dialog, since a shortcut's target may be gone or be a folder.
    // Unlike a cancelled choice, this failure carries the path.
    if (!info.exists() || !info.isFile() || !info.isExecutable()) {
        writeLog(LogWarning, kLogTag, "路径验证失败: %s (exists: %d, isFile: %d, isExecutable: %d)",
                 qUtf8Printable(path), info.exists() ? 1 : 0, info.isFile() ? 1 : 0,
                 info.isExecutable() ? 1 : 0);
        writeLog(LogError, kLogTag, "用户选择的路径无效: %s", qUtf8Printable(path));
        return {false, QStringLiteral("选择的文件不可执行"), path, QStringLiteral("文件验证失败")};
    }
    writeLog(LogInfo, kLogTag, "路径验证通过: %s", qUtf8Printable(path));
    writeLog(LogInfo, kLogTag, "尝试启动用户选择的路径: %s", qUtf8Printable(path));
    // The path is already one of this system, so it skips the conversion that startDetached()
    // above makes. The configured arguments are not passed on.
    if (!QProcess::startDetached(path, {}, QString())) {
        writeLog(LogError, kLogTag, "用户选择路径启动失败");
        return {false, QStringLiteral("启动失败"), path, QStringLiteral("进程启动失败")};
    }
    writeLog(LogInfo, kLogTag, "用户选择路径启动成功");
    return {true, messageWith("正在启动 %1...", m_config.gameName), path,
            QStringLiteral("通过用户手动选择启动")};
}

}
