#include "download/update/InstallFolders.h"

#include "core/log/Log.h"
#include "launcher/VersionFolders.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace appupdate {
namespace {

constexpr char kTag[] = "AppUpdate";
constexpr char kRegistryRoot[] = "HKEY_CURRENT_USER\\";
/// Registry sync status of a failed write, as the settings layer numbers it.
constexpr int kRegistryAccessError = 1;
/// Where a version folder is assembled before it gets its name: hidden, and no version, so the
/// launcher never picks it up.
constexpr char kStagePrefix[] = ".";
constexpr char kStageSuffix[] = ".incoming";
constexpr char kRetiredSuffix[] = ".retired";
constexpr char kNewFileSuffix[] = ".new";
constexpr char kBackupSuffix[] = ".bak";

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

bool isVersion(const QString& text)
{
    return lumiaro::install::parseVersion(text.toStdString()).has_value();
}

bool holdsProgram(const QString& folder)
{
    return lumiaro::install::holdsProgram(std::filesystem::path(folder.toStdString()));
}

QString sibling(const QString& path, const char* prefix, const char* suffix)
{
    const QFileInfo info(path);
    return info.absolutePath() + '/' + prefix + info.fileName() + suffix;
}

bool removeFolder(const QString& path)
{
    return !QFileInfo::exists(path) || QDir(path).removeRecursively();
}

/// The version whose copy a staging or retired folder held; empty for any other name.
QString leftoverVersion(const QString& name)
{
    for (const char* suffix : {kStageSuffix, kRetiredSuffix}) {
        if (name.startsWith(kStagePrefix) && name.endsWith(suffix)) {
            const QString version = name.mid(1, name.size() - 1 - qsizetype(qstrlen(suffix)));
            if (isVersion(version))
                return version;
        }
    }
    return {};
}

/// Swaps the finished `stage` in as `destination`; an older copy of that version is moved out of
/// the way first, so that the name never holds a partial folder.
bool landStage(const QString& stage, const QString& destination)
{
    const QString retired = sibling(destination, kStagePrefix, kRetiredSuffix);
    removeFolder(retired);
    const bool replacing = QFileInfo::exists(destination);
    if (replacing && !QDir().rename(destination, retired)) {
        writeLog(LogWarning, kTag, "worker: failed to clear existing dest dir: %s",
                 utf8(destination).data());
        return false;
    }
    if (!QDir().rename(stage, destination)) {
        writeLog(LogWarning, kTag, "worker: failed to move copy into place: %s -> %s",
                 utf8(stage).data(), utf8(destination).data());
        // The older copy goes back under its name rather than wait for the next copy to clear it.
        if (replacing && !QDir().rename(retired, destination))
            writeLog(LogWarning, kTag, "worker: failed to restore replaced dir: %s",
                     utf8(destination).data());
        return false;
    }
    if (!removeFolder(retired))
        writeLog(LogWarning, kTag, "worker: failed to remove replaced dir: %s",
                 utf8(retired).data());
    return true;
}

/// Removes an old version folder under its leftover name, so that a removal stopped halfway,
/// which may already have taken the program, is still found and finished at the next start.
bool removeOldVersion(const QString& folder)
{
    const QString retired = sibling(folder, kStagePrefix, kRetiredSuffix);
    return removeFolder(retired) && QDir().rename(folder, retired) && removeFolder(retired);
}

}

QString launcherFileName()
{
    return QString::fromStdString(lumiaro::install::launcherFileName().string());
}

QString programFileName()
{
    return QString::fromStdString(lumiaro::install::programFileName().string());
}

QString findNewestVersionFolder(const QString& resourceRoot, QString& folder)
{
    folder.clear();
    const QString best =
        QString::fromStdString(lumiaro::install::newestVersionFolder(resourceRoot.toStdString()));
    if (!best.isEmpty()) {
        folder = QDir(resourceRoot).filePath(best);
        return best;
    }
    const QString own = QFileInfo(resourceRoot).fileName();
    if (isVersion(own) && holdsProgram(resourceRoot)) {
        folder = resourceRoot;
        return own;
    }
    return {};
}

QString findPackageLauncher(const QString& resourceRoot, const QString& packageFolder)
{
    for (const QString& folder : {resourceRoot, packageFolder}) {
        const QString launcher = QDir(folder).filePath(launcherFileName());
        if (QFileInfo(launcher).isFile())
            return launcher;
    }
    return {};
}

bool copyPackage(const QString& packageFolder, const QString& destination,
                 const QString& newLauncher, const QString& launcherTarget)
{
    if (destination == QCoreApplication::applicationDirPath()) {
        writeLog(LogWarning, kTag, "worker: destDir is the running dir, abort copy: %s",
                 utf8(destination).data());
        return false;
    }
    const QString stage = sibling(destination, kStagePrefix, kStageSuffix);
    if (!removeFolder(stage)) {
        writeLog(LogWarning, kTag, "worker: failed to clear staging dir: %s", utf8(stage).data());
        return false;
    }
    if (!copyTree(packageFolder, stage) || !landStage(stage, destination))
        return false;

    if (newLauncher.isEmpty()) {
        writeLog(LogWarning, kTag, "worker: package has no %s, skip launcher update",
                 utf8(launcherFileName()).data());
        return true;
    }
    if (!replaceFile(newLauncher, launcherTarget)) {
        writeLog(LogWarning, kTag, "worker: failed to update launcher %s -> %s",
                 utf8(newLauncher).data(), utf8(launcherTarget).data());
        return false;
    }
    writeLog(LogInfo, kTag, "worker: launcher updated %s -> %s", utf8(newLauncher).data(),
             utf8(launcherTarget).data());
    return true;
}

bool copyTree(const QString& source, const QString& destination)
{
    const QDir from(source);
    if (!from.exists()) {
        writeLog(LogWarning, kTag, "copyTree: src missing: %s", utf8(source).data());
        return false;
    }
    if (!QDir().mkpath(destination)) {
        writeLog(LogWarning, kTag, "copyTree: mkpath dst failed: %s", utf8(destination).data());
        return false;
    }
    const auto entries = from.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString target = destination + '/' + entry.fileName();
        if (entry.isDir() && !entry.isSymLink()) {
            if (!copyTree(entry.filePath(), target))
                return false;
            continue;
        }
        if (QFileInfo::exists(target)) {
            QFile existing(target);
            if (!existing.remove()) {
                writeLog(LogInfo, kTag, "copyTree: remove existing target failed: %s (%s)",
                         utf8(target).data(), utf8(existing.errorString()).data());
            }
        }
        QFile file(entry.filePath());
        if (!file.copy(target)) {
            writeLog(LogWarning, kTag, "copyTree: copy file failed: %s -> %s (%s)",
                     utf8(entry.filePath()).data(), utf8(target).data(),
                     utf8(file.errorString()).data());
            return false;
        }
    }
    return true;
}

bool replaceFile(const QString& source, const QString& destination)
{
    const QString from = QFileInfo(source).absoluteFilePath();
    const QString to = QFileInfo(destination).absoluteFilePath();
    if (from.compare(to, Qt::CaseInsensitive) == 0) {
        writeLog(LogInfo, kTag, "replaceFile: source and dest are the same file, skip: %s",
                 utf8(to).data());
        return true;
    }

    // The copy is made beside the target under another name, and only a finished copy takes
    // the target's name.
    const QString fresh = to + kNewFileSuffix;
    QFile::remove(fresh);
    QFile sourceFile(from);
    if (!sourceFile.copy(fresh)) {
        writeLog(LogWarning, kTag, "replaceFile: copy failed: %s -> %s (%s)", utf8(from).data(),
                 utf8(fresh).data(), utf8(sourceFile.errorString()).data());
        QFile::remove(fresh);
        return false;
    }
    std::error_code replaceError;
    std::filesystem::rename(fresh.toStdString(), to.toStdString(), replaceError);
    if (!replaceError)
        return true;

    // A system that will not replace a running program still lets it be moved aside.
    const QString backup = to + kBackupSuffix;
    QFile::remove(backup);
    QFile target(to);
    if (!target.rename(backup)) {
        writeLog(LogWarning, kTag,
                 "replaceFile: cannot replace target: %s (remove: %s, rename: %s)", utf8(to).data(),
                 replaceError.message().c_str(), utf8(target.errorString()).data());
        QFile::remove(fresh);
        return false;
    }
    writeLog(LogInfo, kTag, "replaceFile: moved existing target aside: %s", utf8(to).data());
    QFile freshFile(fresh);
    if (!freshFile.rename(to)) {
        writeLog(LogWarning, kTag, "replaceFile: copy failed: %s -> %s (%s)", utf8(fresh).data(),
                 utf8(to).data(), utf8(freshFile.errorString()).data());
        QFile backupFile(backup);
        if (!backupFile.rename(to)) {
            writeLog(LogWarning, kTag, "replaceFile: failed to restore %s from %s (%s)",
                     utf8(to).data(), utf8(backup).data(), utf8(backupFile.errorString()).data());
        }
        QFile::remove(fresh);
        return false;
    }
    if (!QFile::remove(backup))
        writeLog(LogInfo, kTag, "replaceFile: left backup in place (still in use): %s",
                 utf8(backup).data());
    return true;
}

void syncRegistryVersion(const QString& programFolder, const std::string& version)
{
    const QString own = QFileInfo(programFolder).fileName();
    if (!isVersion(own)) {
        writeLog(LogInfo, kTag, "registry: self dir '%s' not a version folder, skip version sync",
                 utf8(own).data());
        return;
    }
    updateRegistryVersionValue(kVersionKey, "Version", version);
    updateRegistryVersionValue(kUninstallKey, "DisplayVersion", version);
}

void updateRegistryVersionValue(const char* key, const char* valueName, const std::string& version)
{
    const std::string stored = platform::registry::read(key, valueName).value_or("");
    if (lumiaro::install::parseVersion(stored)
        && lumiaro::install::compareVersionTexts(version, stored) <= 0)
        return;
    const std::string fullKey = std::string(kRegistryRoot) + key;
    if (!platform::registry::write(key, valueName, version)) {
        writeLog(LogWarning, kTag, "registry: write %s\\%s=%s failed (status=%d)", fullKey.c_str(),
                 valueName, version.c_str(), kRegistryAccessError);
        return;
    }
    writeLog(LogInfo, kTag, "registry: %s\\%s updated %s -> %s", fullKey.c_str(), valueName,
             stored.c_str(), version.c_str());
}

void cleanupOldVersions(const QString& installRoot, const QString& programFolder,
                        const std::string& version)
{
    const QString own = QFileInfo(programFolder).fileName();
    if (!isVersion(own)) {
        writeLog(LogInfo, kTag, "cleanup: self dir '%s' not a version folder, skip",
                 utf8(own).data());
        return;
    }
    const QDir root(installRoot);
    const auto folders =
        root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& folder : folders) {
        const QString name = folder.fileName();
        if (name == own)
            continue;
        const QString leftover = leftoverVersion(name);
        if (!leftover.isEmpty()) {
            // Copies only ever write versions above the running one.
            if (lumiaro::install::compareVersionTexts(leftover.toStdString(), version) <= 0)
                removeFolder(folder.filePath());
            continue;
        }
        if (!isVersion(name) || !holdsProgram(folder.filePath())
            || lumiaro::install::compareVersionTexts(name.toStdString(), version) >= 0)
            continue;
        if (removeOldVersion(folder.filePath())) {
            writeLog(LogInfo, kTag, "cleanup: removed old version dir %s (%s < %s)",
                     utf8(folder.filePath()).data(), utf8(name).data(), version.c_str());
        } else {
            writeLog(LogWarning, kTag,
                     "cleanup: failed to remove old version dir %s (will retry next launch)",
                     utf8(folder.filePath()).data());
        }
    }
}

}
